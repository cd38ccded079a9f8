// The visibility mark of the library's exported classes and functions. libkx is built with the
// compiler's default visibility; the mark keeps the exported surface explicit should that change.
#pragma once

#define KX_API __attribute__((visibility("default")))
