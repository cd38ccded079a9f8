// The mark of what libkxgeom exports. The library is built with hidden visibility, so a class, function
// or variable of its public headers reaches clients only with this mark; its private headers carry
// none. scripts/mark_exports.py adds the mark wherever a public header lacks it, and a test fails
// while one does.
#pragma once

#define KX_GEOM_API __attribute__((visibility("default")))
