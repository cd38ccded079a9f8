#!/usr/bin/env python3
"""Marks what the four shared libraries export.

The libraries build with hidden visibility, so only what carries its library's mark is reachable from
outside it: KX_HOST_API (platform/host), KX_GEOM_API (platform/geom), KX_KERNEL_API (platform/kernel)
and KX_API (src). In every public header (the ones cmake/KxInstallHeaders.cmake installs) this adds
the mark, where it is missing, to
  - every class, struct and union defined at namespace scope (class templates and specialisations
    too; nested classes, members, vtables and type information follow their class);
  - every function declared at namespace scope (not static, not a redeclaration of a member); a
    function defined in the header only when it holds a static local, which must exist once in the
    process (the others are compiled into each caller, as inline members are);
  - every extern or inline variable at namespace scope;
and includes the library's export header where a mark is used. Private headers lose any mark, so
their classes stay inside their library. Declarations in an anonymous namespace, class bodies and
function bodies are left alone. A friend function declared only inside a class is reported: it
cannot be marked there, and must be declared at namespace scope too.

Idempotent: a second run changes nothing. Run from anywhere after adding declarations to a header:
    scripts/mark_exports.py            # edits the headers, lists what it marked
    scripts/mark_exports.py --check    # edits nothing; exits 1 if anything lacks its mark (a test)
    scripts/mark_exports.py --hidden-in build/src/libkx.so ...
                                       # exits 1 if a library exports a private header's class (a test)
"""

import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Source folder prefix -> (mark, export header as included).
LIBRARIES = [
    ("platform/host/", "KX_HOST_API", "host/HostExport.h"),
    ("platform/geom/", "KX_GEOM_API", "geom/TqExport.h"),
    ("platform/kernel/", "KX_KERNEL_API", "kernel/ZqExport.h"),
    ("src/", "KX_API", "core/KxExport.h"),
]
MARKS = {mark for _, mark, _ in LIBRARIES}
EXPORT_HEADERS = {header for _, _, header in LIBRARIES}

CLASS_KEYS = {"class", "struct", "union"}
# Declarations that name no function, class or variable to export.
SKIPPED_LEADS = {"using", "typedef", "static_assert", "friend", "enum", "asm"}

TOKEN = re.compile(
    r"""(?P<space>\s+)
      | (?P<comment>//[^\n]*|/\*.*?\*/)
      | (?P<string>(?:u8|[uUL])?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"
                  | (?:u8|[uUL])?"(?:\\.|[^"\\\n])*"
                  | (?:u8|[uUL])?'(?:\\.|[^'\\\n])*')
      | (?P<number>\.?[0-9](?:[eEpP][+-]|[0-9a-zA-Z_.]|'(?=[0-9a-zA-Z]))*)
      | (?P<ident>[A-Za-z_][A-Za-z_0-9]*)
      | (?P<punct>::|->|\.\.\.|[^\sA-Za-z_0-9])
    """,
    re.VERBOSE | re.DOTALL,
)


class Token:
    __slots__ = ("kind", "text", "start", "end", "spaced")

    def __init__(self, kind, text, start, end, spaced):
        self.kind, self.text, self.start, self.end = kind, text, start, end
        self.spaced = spaced  # whitespace or a comment before it


def tokenize(text):
    """The code tokens of text: comments, whitespace and preprocessor lines dropped."""
    tokens = []
    pos = 0
    while pos < len(text):
        if text[pos] == "#" and not text[text.rfind("\n", 0, pos) + 1:pos].strip():
            while True:  # a directive, with its continuation lines
                nl = text.find("\n", pos)
                if nl < 0:
                    pos = len(text)
                    break
                pos = nl + 1
                if text[nl - 1] != "\\":
                    break
            continue
        m = TOKEN.match(text, pos)
        if not m:
            raise ValueError(f"cannot read the code at offset {pos}")
        kind = m.lastgroup if m.lastgroup != "delim" else "string"
        if kind not in ("space", "comment"):
            spaced = bool(tokens) and tokens[-1].end != m.start()
            tokens.append(Token(kind, m.group(), m.start(), m.end(), spaced))
        pos = m.end()
    return tokens


OPENERS = {"(": ")", "[": "]", "{": "}"}


def skip_balanced(tokens, i):
    """Index past the bracket group opened at tokens[i]."""
    stack = []
    while i < len(tokens):
        t = tokens[i].text
        if t in OPENERS:
            stack.append(OPENERS[t])
        elif stack and t == stack[-1]:
            stack.pop()
            if not stack:
                return i + 1
        i += 1
    raise ValueError("unbalanced brackets")


def skip_angles(tokens, i):
    """Index past the template argument list opened by the '<' at tokens[i]."""
    depth = 0
    while i < len(tokens):
        t = tokens[i].text
        if t in OPENERS:
            i = skip_balanced(tokens, i)
            continue
        if t == "<":
            depth += 1
        elif t == ">":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise ValueError("unbalanced template brackets")


def skip_prefix(tokens, i, end):
    """Past any template<...> heads and [[attributes]] that open a declaration."""
    while i < end:
        if tokens[i].text == "template" and i + 1 < end and tokens[i + 1].text == "<":
            i = skip_angles(tokens, i + 1)
        elif tokens[i].text == "[" and i + 1 < end and tokens[i + 1].text == "[":
            i = skip_balanced(tokens, i)
        else:
            break
    return i


class Finding:
    """One declaration: where its mark goes (insert before offset) or why it cannot be marked."""

    def __init__(self, offset, what, problem=None):
        self.offset, self.what, self.problem = offset, what, problem


def describe(tokens, i, end):
    """The start of a declaration, as written on one line."""
    shown = tokens[i:min(end, i + 16)]
    return "".join((" " if t.spaced and k else "") + t.text for k, t in enumerate(shown))


def declarator_paren(tokens, i, end):
    """Index of the '(' that opens a function's parameters in tokens[i:end] (after its name, which may
    be an operator), or None when the declaration declares no function. Template argument lists of
    the return type are skipped."""
    while i < end:
        t = tokens[i]
        if t.text == "operator":
            k = i + 1
            if k < end and tokens[k].text == "(":  # operator()
                k += 2
            while k < end and tokens[k].text != "(":
                k += 1
            return k if k < end else None
        if t.text == "<" and i > 0 and tokens[i - 1].kind == "ident":
            i = skip_angles(tokens, i)
            continue
        if t.text == "(":
            return i if i > 0 and tokens[i - 1].kind == "ident" else None
        if t.text in ("[", "{", "="):
            return None
        i += 1
    return None


def qualified(tokens, paren, head):
    """Whether the function name before paren is qualified (Class::Member): it then redeclares what
    was declared, and marked, elsewhere."""
    k = paren - 1
    while k > head and tokens[k].text != "operator" and tokens[k - 1].text == "operator":
        k -= 1
    if tokens[k].text != "operator":
        k = paren - 1
    return k > head and tokens[k - 1].text == "::"


def scan(tokens, mark):
    """Findings for every namespace-scope declaration of the header that lacks mark, the tokens of
    other libraries' marks (to be replaced) and the names of the classes the header defines."""
    findings = []
    foreign = []
    classes = []  # names of the classes defined, with their namespaces
    functions = set()  # names of the functions declared at namespace scope
    friends = []  # (name, finding) of friend functions declared in a class body

    def marked(i, end):
        for t in tokens[i:end]:
            if t.text == mark:
                return True
            if t.text in MARKS:
                foreign.append(t)
                return True
        return False

    def statement_end(i, limit):
        """Index of the ';' or '{' that ends the declaration starting at i (braces of an initialiser
        after '=' belong to it), or limit."""
        assigned = False
        while i < limit:
            t = tokens[i].text
            if t == ";" or (t == "{" and not assigned):
                return i
            if t == "=":
                assigned = True
            if t in OPENERS:
                i = skip_balanced(tokens, i)
                continue
            i += 1
        return limit

    def past_declarators(i, limit):
        """Past the ';' that ends declarators following a class or enum body."""
        while i < limit and tokens[i].text != ";":
            i = skip_balanced(tokens, i) if tokens[i].text in OPENERS else i + 1
        return min(i + 1, limit)

    def report_friends(i, limit):
        while i < limit:
            if tokens[i].text in OPENERS:
                i = skip_balanced(tokens, i)
                continue
            if tokens[i].text != "friend":
                i += 1
                continue
            j = statement_end(i, limit)
            paren = declarator_paren(tokens, i + 1, j)
            if j < limit and tokens[j].text == ";" and paren is not None:
                friends.append((tokens[paren - 1].text, Finding(
                    tokens[i].start, describe(tokens, i, j),
                    "a friend function declared only in its class is not exported: declare it, "
                    "marked, at namespace scope too")))
            i = j

    def walk(i, limit, exported, scope=""):
        while i < limit:
            if tokens[i].text in (";", "}"):
                i += 1
                continue
            j = statement_end(i, limit)
            if j >= limit:
                return
            body = tokens[j].text == "{"
            after = skip_balanced(tokens, j) if body else j + 1
            head = skip_prefix(tokens, i, j)
            words = [t.text for t in tokens[head:j]]
            lead = words[0] if words else ""

            if lead == "namespace" or words[:2] == ["inline", "namespace"] or (
                    lead == "extern" and len(words) == 2 and tokens[head + 1].kind == "string"):
                if body:
                    inner = scope
                    if lead == "namespace" and words[-1] != "namespace":
                        inner = scope + words[-1] + "::"
                    walk(j + 1, after - 1, exported and words[-1] != "namespace", inner)
                i = after
                continue
            if lead in CLASS_KEYS or lead in SKIPPED_LEADS:
                if body and lead in CLASS_KEYS:
                    name = next((t.text for t in tokens[head + 1:j] if t.kind == "ident" and t.text not in MARKS),
                                None)
                    if name and exported:
                        classes.append(scope + name)
                    if exported and not marked(head, j):
                        findings.append(Finding(tokens[head + 1].start, describe(tokens, head, j)))
                    report_friends(j + 1, after - 1)
                i = past_declarators(after, limit) if body else after
                continue
            i = after
            if not exported or not words:
                continue
            if lead == "extern":
                rest = head + 1
                if words[1:2] == ["template"]:
                    continue
                if tokens[rest].kind == "string":  # extern "C" int f();
                    rest += 1
                paren = declarator_paren(tokens, rest, j)
                if not marked(head, j):
                    at = tokens[rest] if paren is not None else tokens[head + 1]
                    findings.append(Finding(at.start, describe(tokens, head, j)))
                continue
            paren = declarator_paren(tokens, head, j)
            if paren is not None:
                functions.add(tokens[paren - 1].text)
            if paren is not None and not body and ("constexpr" in words
                                                   or tokens[paren + 1].kind in ("number", "string")):
                paren = None  # a constant initialised in parentheses
            if paren is not None:
                if ("static" in words or qualified(tokens, paren, head)
                        or words[-2:] == ["=", "delete"] or "friend" in words):
                    continue
                # A function defined here is compiled into each caller, as inline members are; only a
                # static local must then exist once, so only such a function needs the mark.
                if body and not any(t.text in ("static", "thread_local") for t in tokens[j:after]):
                    continue
            elif "inline" not in words or "constexpr" in words:
                continue  # a constant or a variable of internal linkage
            if not marked(head, j):
                findings.append(Finding(tokens[head].start, describe(tokens, head, j)))

    walk(0, len(tokens), True)
    findings += [f for name, f in friends if name not in functions]
    return findings, foreign, classes


def library_of(path):
    for prefix, mark, header in LIBRARIES:
        if path.startswith(prefix):
            return mark, header
    raise ValueError(f"{path} belongs to no library")


def ensure_include(text, header):
    line = f'#include "{header}"'
    if re.search(r'^\s*#\s*include\s+"' + re.escape(header) + '"', text, re.M):
        return text
    lines = text.split("\n")
    quoted = [k for k, l in enumerate(lines) if re.match(r'#include "', l)]
    if quoted:
        # Into the first run of project includes, in order.
        first = quoted[0]
        last = first
        while last + 1 < len(lines) and lines[last + 1].startswith('#include "'):
            last += 1
        at = first
        while at <= last and lines[at] < line:
            at += 1
        lines.insert(at, line)
        return "\n".join(lines)
    system = [k for k, l in enumerate(lines) if re.match(r"#include <", l)]
    if system:
        lines[system[-1] + 1:system[-1] + 1] = ["", line]
        return "\n".join(lines)
    pragma = [k for k, l in enumerate(lines) if l.startswith("#pragma once")]
    at = pragma[0] + 1 if pragma else 0
    lines[at:at] = ["", line]
    return "\n".join(lines)


def remove_marks(text):
    """A private header's text without marks, nor the export include they needed."""
    tokens = tokenize(text)
    for t in reversed(tokens):
        if t.text in MARKS:
            end = t.end
            while end < len(text) and text[end] in " \t":
                end += 1
            text = text[:t.start] + text[end:]
    for header in EXPORT_HEADERS:
        text = re.sub(r'^#include "' + re.escape(header) + r'"\n', "", text, flags=re.M)
    return text


def mark_header(path, text):
    """The header's text with every mark in place, the findings made, and problems that need a person."""
    mark, header = library_of(path)
    tokens = tokenize(text)
    findings, foreign, _ = scan(tokens, mark)
    edits = [(f.offset, f.offset, mark + " ") for f in findings if f.problem is None]
    edits += [(t.start, t.end, mark) for t in foreign]
    for start, end, insert in sorted(edits, reverse=True):
        text = text[:start] + insert + text[end:]
    if any(t.text == mark for t in tokenize(text)):
        text = ensure_include(text, header)
    return text, findings, foreign


def edited_lines(old, new):
    """1-based line ranges of new that differ from old, each widened to the end of its declaration
    (where a longer first line makes the rest wrap anew)."""
    old_lines, new_lines = old.split("\n"), new.split("\n")
    ranges = []
    matcher = difflib.SequenceMatcher(None, old_lines, new_lines, autojunk=False)
    for op, _, _, j1, j2 in matcher.get_opcodes():
        if op == "equal" or j2 <= j1:
            continue
        last = j2
        while last < len(new_lines) and not re.search(r"[;{}]\s*(//.*)?$", new_lines[last - 1]):
            last += 1
        ranges.append((j1 + 1, last))
    return ranges


def reformat(path, ranges, clang_format):
    """Rewraps the edited declarations only, so the rest of the file stays as its author left it."""
    if not ranges or not clang_format:
        return
    subprocess.run([clang_format, "-i"] + [f"--lines={a}:{b}" for a, b in ranges] + [path], check=True)


def exported_private_symbols(root, headers, libraries, nm):
    """Lines of `nm -DC` of the libraries that belong to a class of a private header."""
    classes = set()
    for kind, path in headers:
        if kind == "private":
            with open(os.path.join(root, path)) as f:
                classes.update(scan(tokenize(f.read()), None)[2])
    if not classes:
        return []
    names = "|".join(re.escape(c) for c in sorted(classes))
    owned = re.compile(r"^(?:(?:typeinfo name|typeinfo|vtable|VTT|construction vtable) for )?"
                       r"(?:[^ (]* )?(?:" + names + r")(?:<[^>]*>)?::")
    owned_type = re.compile(r"^(?:typeinfo name|typeinfo|vtable|VTT) for (?:" + names + r")(?:<.*>)?$")
    found = []
    for library in libraries:
        out = subprocess.run([nm, "-DC", "--defined-only", library], check=True, capture_output=True,
                             text=True).stdout
        for line in out.splitlines():
            symbol = line.split(" ", 2)[-1]
            if owned.match(symbol) or owned_type.match(symbol):
                found.append(f"{os.path.basename(library)}: {symbol}")
    return found


def list_headers(root, cmake):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "headers.txt")
        subprocess.run([cmake, f"-DKX_SOURCE_DIR={root}", f"-DKX_LIST_HEADERS={out}", "-P",
                        os.path.join(root, "cmake", "KxInstallHeaders.cmake")], check=True)
        with open(out) as f:
            return [line.split(" ", 1) for line in f.read().splitlines() if line]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="change nothing; fail if a mark is missing")
    parser.add_argument("--cmake", default="cmake", help="the cmake program (lists the public headers)")
    parser.add_argument("--nm", default="nm", help="the nm program (reads the libraries' exports)")
    parser.add_argument("--hidden-in", nargs="+", metavar="LIBRARY",
                        help="change nothing; fail if these shared libraries export a private header's class")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    clang_format = shutil.which("clang-format")
    if clang_format is None and not args.check:
        print("clang-format not found: marked lines are left unwrapped")

    headers = list_headers(root, args.cmake)
    if args.hidden_in:
        found = exported_private_symbols(root, headers, args.hidden_in, args.nm)
        for line in found:
            print(f"exported, but declared in a private header: {line}")
        return 1 if found else 0

    missing = 0
    problems = 0
    for kind, path in headers:
        if os.path.basename(path) in {os.path.basename(h) for h in EXPORT_HEADERS}:
            continue
        full = os.path.join(root, path)
        with open(full) as f:
            text = f.read()
        if kind == "public":
            new, findings, foreign = mark_header(path, text)
            for f in findings:
                line = text.count("\n", 0, f.offset) + 1
                if f.problem:
                    problems += 1
                    print(f"{path}:{line}: {f.what}: {f.problem}")
                else:
                    print(f"{path}:{line}: {'lacks its mark' if args.check else 'marked'}: {f.what}")
            for t in foreign:
                line = text.count("\n", 0, t.start) + 1
                print(f"{path}:{line}: {t.text} is another library's mark")
        else:
            new = remove_marks(text)
            if new != text:
                print(f"{path}: private, {'carries marks' if args.check else 'marks removed'}")
        if new != text:
            missing += 1
            if not args.check:
                with open(full, "w") as f:
                    f.write(new)
                reformat(full, edited_lines(text, new), clang_format)
    if args.check and (missing or problems):
        print(f"{missing + problems} header(s) need scripts/mark_exports.py (or a person, for friends)")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
