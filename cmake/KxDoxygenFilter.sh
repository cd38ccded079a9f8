#!/bin/sh
# Doxygen's input filter for the API reference: a line comment that starts a line ("// ...") becomes a
# documentation comment ("/// ..."), since the headers document with plain line comments.
exec sed -e 's|^\([[:space:]]*\)// |\1/// |' "$1"
