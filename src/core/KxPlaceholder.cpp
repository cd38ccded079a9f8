// Placeholder translation unit so libkx exists before its classes do.
namespace {}
