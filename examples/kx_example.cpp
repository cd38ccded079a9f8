#include <cstdio>
int main() { std::printf("kxnurbs\n"); return 0; }
