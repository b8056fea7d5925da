#!/usr/bin/env python3
"""header-comments.py [--strict] [--quiet] FOLDER...

Counts the public declarations of the headers (*.h, test folders left out)
of each folder: methods, members, enums, typedefs and nested types in the
public and protected sections of classes, and the free functions, variables,
enums and typedefs of namespace scope.  A declaration is commented when the
line above it is a comment, when its first or last line carries a trailing
comment, or when it follows, with no blank line between, a declaration of the
same section that is commented (a comment heads the block below it; --strict
turns that off).  Macro lines, friends, forward declarations, deleted members
and the classes of namespace scope themselves are not counted.

Prints per folder the declarations, the commented ones and their share, then
(unless --quiet) each one without a comment as file:line: text.
Tooling only; exits 0 whatever it finds.
"""

import os
import re
import sys

MACRO_LINE = re.compile(r"^\s*[A-Z][A-Z0-9_]*\s*(\(.*\))?\s*$")
ACCESS = re.compile(r"^(public|protected|private)\s*:(?!:)")
CLASS_HEAD = re.compile(r"^(template\s*<.*>\s*)?(class|struct|union)\b")
ENUM_HEAD = re.compile(r"^enum\b")
NAMESPACE_HEAD = re.compile(r'^(inline\s+)?namespace\b|^extern\s+"C"')
FORWARD = re.compile(r"^(template\s*<.*>\s*)?(class|struct|union|enum(\s+class)?)\s+[\w:]+\s*;$")
SKIP_TEXT = re.compile(r"^(friend\b|using\s+namespace\b|static_assert\b)")


def strip_code(text):
    """The text with comments, string and character literals and preprocessor
    lines blanked out (newlines kept, so offsets keep their line)."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            # A preprocessor line and its continuations.
            while i < n:
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("  \n")
                    i += 2
                    continue
                if text[i] == "\n":
                    break
                out.append(" ")
                i += 1
            continue
        line_start = False
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:j]))
            i = j
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
            continue
        if c == "\n":
            line_start = True
        out.append(c)
        i += 1
    return "".join(out)


class Scope:
    def __init__(self, kind, access):
        self.kind = kind        # "ns", "class", "enum", "body"
        self.access = access    # "public", "protected", "private" or None


def declarations(path):
    """(line, end line, text, counted, scope id) of each statement of
    namespace or class scope."""
    with open(path, encoding="utf-8", errors="replace") as f:
        raw = f.read()
    lines = strip_code(raw).split("\n")
    # Macro calls alone on a line (no semicolon) are no declarations.
    lines = ["" if MACRO_LINE.match(l) and not l.rstrip().endswith(";") else l for l in lines]
    code = "\n".join(lines)

    found = []
    stack = [Scope("ns", None)]
    text, start = "", None
    paren = 0
    line = 1
    i, n = 0, len(code)

    def flush(end_line):
        nonlocal text, start
        t = " ".join(text.split())
        if t and start is not None:
            top = stack[-1]
            counted = True
            if top.kind == "class" and top.access == "private":
                counted = False
            if FORWARD.match(t) or SKIP_TEXT.match(t) or "= delete" in t or t == ";":
                counted = False
            found.append((start, end_line, t, counted, id(top)))
        text, start = "", None

    def skip_block(i, line):
        """From just past an opening brace to just past its match."""
        depth = 1
        while i < n and depth:
            ch = code[i]
            if ch == "{":
                depth += 1
            elif ch == "}":
                depth -= 1
            elif ch == "\n":
                line += 1
            i += 1
        return i, line

    while i < n:
        c = code[i]
        if c == "\n":
            line += 1
            text += " "
            i += 1
            continue
        if c.isspace():
            text += c
            i += 1
            continue
        top = stack[-1]
        if start is None:
            start = line
        if c == "(":
            paren += 1
        elif c == ")":
            paren -= 1
        if top.kind == "class" and paren == 0 and c == ":":
            m = ACCESS.match(" ".join((text + c).split()))
            if m and (text + c).strip() == m.group(0):
                top.access = m.group(1)
                text, start = "", None
                i += 1
                continue
        if paren == 0 and c == ";":
            text += c
            flush(line)
            i += 1
            continue
        if c == "{":
            t = " ".join(text.split())
            if ENUM_HEAD.match(t):
                # Counted as one declaration; its enumerators are not.
                i, line = skip_block(i + 1, line)
                text += "{}"
                continue
            if NAMESPACE_HEAD.match(t):
                text, start = "", None
                stack.append(Scope("ns", None))
                i += 1
                continue
            if CLASS_HEAD.match(t) and paren == 0 and "(" not in t:
                nested = stack[-1].kind == "class"
                if nested:
                    # The nested type itself is a declaration of its section.
                    text = t
                    flush(line)
                else:
                    text, start = "", None
                access = "private" if re.match(r"^(template\s*<.*>\s*)?class\b", t) else "public"
                if nested and stack[-1].access == "private":
                    access = "private"
                    hidden = Scope("class", "private")
                    hidden.hidden = True
                    stack.append(hidden)
                else:
                    stack.append(Scope("class", access))
                i += 1
                continue
            # A function body or a brace initialiser: skipped whole.
            i, line = skip_block(i + 1, line)
            if not t:
                text, start = "", None
            elif "(" in t and not re.search(r"\)\s*:[^;]*\w\s*$", t):
                flush(line)
            else:
                text += "{}"
            continue
        if c == "}":
            # End of a class or namespace.
            if text.strip():
                flush(line)
            if len(stack) > 1:
                closed = stack.pop()
                if closed.kind == "class":
                    # "} name;" after a type: the rest is no declaration.
                    j = code.find(";", i)
                    k = code.find("{", i + 1)
                    if j >= 0 and (k < 0 or j < k) and "}" not in code[i + 1:j]:
                        line += code.count("\n", i, j)
                        i = j + 1
                        text, start = "", None
                        continue
            text, start = "", None
            i += 1
            continue
        text += c
        i += 1
    return raw.split("\n"), found


def comment_line(s):
    s = s.strip()
    return s.startswith("//") or s.endswith("*/") or s.startswith("/*") or s.startswith("*")


def trailing_comment(s):
    return "//" in s and not s.strip().startswith("//")


def measure(path, strict):
    raw, found = declarations(path)
    results = []
    by_end = {}
    for start, end, t, counted, scope in found:
        above = raw[start - 2] if start >= 2 else ""
        has = comment_line(above) or trailing_comment(raw[start - 1]) or trailing_comment(raw[end - 1])
        if not has and not strict:
            prev = by_end.get(start - 1)
            if prev is not None and prev[1] == scope:
                has = prev[0]
        by_end[end] = (has, scope)
        if counted:
            results.append((start, t, has))
    return results


def main(argv):
    strict = "--strict" in argv
    quiet = "--quiet" in argv
    folders = [a for a in argv if not a.startswith("--")]
    if not folders:
        print(__doc__.strip())
        return 2
    missing = []
    total_all = commented_all = 0
    for folder in folders:
        total = commented = 0
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".h"):
                continue
            path = os.path.join(folder, name)
            for line, t, has in measure(path, strict):
                total += 1
                if has:
                    commented += 1
                else:
                    missing.append("%s:%d: %s" % (path, line, t[:100]))
        total_all += total
        commented_all += commented
        share = 100.0 * commented / total if total else 100.0
        print("%-28s %5d declarations %5d commented %5.1f %%" % (folder, total, commented, share))
    if len(folders) > 1:
        share = 100.0 * commented_all / total_all if total_all else 100.0
        print("%-28s %5d declarations %5d commented %5.1f %%" % ("all", total_all, commented_all, share))
    if not quiet:
        for m in missing:
            print(m)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
