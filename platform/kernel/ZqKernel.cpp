// Placeholder translation unit so the kernel library exists before its classes do.
namespace {}
