#!/usr/bin/env python3
"""Counts the public declarations of the headers of folders and how many carry a comment.

    scripts/header-comments.py [--list] [--groups] FOLDER...

A public declaration is a method, member, enum, typedef, alias, nested class or
member-declaring macro of a public or protected section of a class (a struct's
default section is public), or a free function, enum, typedef or variable at
namespace scope. It has a comment when the line right above its first line is
a comment or one of its lines ends in one, or when it stands in a run of
declarations (no blank line, brace or access label between) under a comment:
a group comment, counted apart. Headers of test/ folders are left out. Prints one line per folder; --list also names every declaration
without a comment (file:line: text), --groups those under a group comment. Exit status 0.
"""

import os
import re
import sys

HEADER_ENDINGS = ('.h', '.hpp')
MACRO_CALL = re.compile(r'^[A-Z][A-Z0-9_]*\s*\(')
# macros of the data types whose expansion ends in a private section
ENDS_PRIVATE = re.compile(r'^SIM_DECLARE_(DATATYPE|CLASSTYPE)\s*\(')
HEAD = re.compile(r'^(template\s*<.*>\s*)?(class|struct|union)\b')
ENUM_HEAD = re.compile(r'^(typedef\s+)?enum\b')


def strip_strings(line):
    return re.sub(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'', '""', line)


class Line:
    def __init__(self, number, code, comment):
        self.number = number  # 1-based
        self.code = code      # the line without its comments
        self.comment = comment  # it holds a comment (whole or trailing)
        self.only_comment = comment and not code.strip()


def read_lines(path):
    """The file's lines split into code and comment; preprocessor lines are emptied."""
    out = []
    in_block = False
    continued = False
    with open(path, encoding='utf-8', errors='replace') as f:
        for number, raw in enumerate(f, 1):
            raw = raw.rstrip('\n')
            if continued or (not in_block and raw.lstrip().startswith('#')):
                continued = raw.endswith('\\')
                out.append(Line(number, '', False))
                continue
            code, comment, i = '', False, 0
            text = strip_strings(raw)
            while i < len(text):
                if in_block:
                    end = text.find('*/', i)
                    comment = True
                    if end < 0:
                        i = len(text)
                    else:
                        in_block = False
                        i = end + 2
                elif text.startswith('//', i):
                    comment = True
                    break
                elif text.startswith('/*', i):
                    in_block = True
                    i += 2
                else:
                    code += text[i]
                    i += 1
            out.append(Line(number, code, comment))
    return out


def commented(lines, first, last):
    """'direct' when the line above lines[first] is a comment or a line of the statement has
    one, 'group' when a comment stands above the declarations right before it (no blank line,
    brace or access label between), else None."""
    if any(lines[k].comment for k in range(first, last + 1)):
        return 'direct'
    k = first - 1
    while k >= 0:
        line = lines[k]
        if line.only_comment:
            return 'direct' if k == first - 1 else 'group'
        code = line.code.strip()
        if not code or re.match(r'^(public|protected|private)\s*:', code):
            return None
        # a brace ends the run, unless the line is a whole one-line member
        braces = code.count('{') + code.count('}')
        if braces and (code.count('{') != code.count('}') or not code.strip('{}; ')):
            return None
        k -= 1
    return None


def is_function(text):
    head = text.split('=', 1)[0] if '(' not in text.split('=', 1)[0] else text
    return '(' in head and not text.lstrip().startswith(('class', 'struct', 'union', 'enum'))


def scan(path):
    """(declarations, missing) of one header; missing as (line, text)."""
    lines = read_lines(path)
    # scope stack entries: ('class', access) / ('namespace',) / ('skip', depth)
    stack = [['namespace']]
    total, missing, grouped = 0, [], [0]
    stmt, start, depth = '', None, 0  # depth: braces open inside the statement

    def record(first, last, text):
        nonlocal total
        scope = stack[-1]
        text = ' '.join(text.split())
        if not text or text.startswith(('friend ', 'static_assert', 'namespace')):
            return
        if text in ('public:', 'protected:', 'private:'):
            return
        if scope[0] == 'class':
            if scope[1] == 'private' or len(scope) > 2:
                return
        elif scope[0] == 'namespace':
            if re.match(r'^(template\s*<.*>\s*)?(class|struct|union)\s+\w+\s*;$', text):
                return  # forward declaration
            if HEAD.match(text) and not text.startswith('typedef'):
                return  # a top-level class itself is not counted
            if text.startswith(('using namespace', 'extern "')):
                return
        else:
            return
        total += 1
        how = commented(lines, first, last)
        if how is None:
            missing.append((lines[first].number, text[:90]))
        elif how == 'group':
            grouped[0] += 1
            grouped.append((lines[first].number, text[:90]))

    for idx, line in enumerate(lines):
        code = line.code
        i = 0
        while i < len(code):
            top = stack[-1]
            c = code[i]
            if top[0] == 'skip':
                if c == '{':
                    top[1] += 1
                elif c == '}':
                    top[1] -= 1
                    if top[1] == 0:
                        stack.pop()
                        # a function body may be followed by ';'
                        rest = code[i + 1:].lstrip()
                        if rest.startswith(';'):
                            i = code.index(';', i + 1)
                i += 1
                continue
            if not stmt.strip() and c.isspace():
                i += 1
                continue
            if start is None:
                start = idx
            if top[0] == 'class':
                m = re.match(r'(public|protected|private)\s*:(?!:)', code[i:])
                if m and not stmt.strip():
                    top[1] = m.group(1)
                    start = None
                    i += m.end()
                    continue
            if c == '{' and depth == 0:
                text = stmt.strip()
                if re.match(r'^namespace\b|^extern\s*""', text) or text == '':
                    stack.append(['namespace'])
                elif HEAD.match(text) and '(' not in text.split(':')[0]:
                    record(start, idx, text)
                    kind = 'public' if re.search(r'\b(struct|union)\b', text.split('<')[0]) else 'private'
                    # a class in a private section, or in a hidden one, is hidden as a whole
                    hidden = top[0] == 'class' and (top[1] == 'private' or len(top) > 2)
                    stack.append(['class', kind] + (['hidden'] if hidden else []))
                elif ENUM_HEAD.match(text):
                    record(start, idx, text)
                    stack.append(['skip', 1])
                elif is_function(text):
                    record(start, idx, text)
                    stack.append(['skip', 1])
                else:
                    depth = 1  # an initializer: the statement goes on to its ';'
                    stmt += c
                    i += 1
                    continue
                stmt, start = '', None
                i += 1
                continue
            if c == '{':
                depth += 1
            elif c == '}' and depth > 0:
                depth -= 1
            elif c == '}':
                # end of a class or namespace scope
                if len(stack) > 1:
                    stack.pop()
                stmt, start = '', None
                rest = code[i + 1:]
                semi = rest.find(';')
                i += 1 + (semi + 1 if semi >= 0 and not rest[:semi].strip('; ').count('(') else 0)
                continue
            elif c == ';' and depth == 0:
                record(start, idx, stmt + ';')
                stmt, start = '', None
                i += 1
                continue
            stmt += c
            i += 1
        # a macro call that declares members ends with its line
        s = stmt.strip()
        if s and MACRO_CALL.match(s) and s.count('(') == s.count(')') and depth == 0:
            record(start, idx, s)
            if ENDS_PRIVATE.match(s) and stack[-1][0] == 'class':
                stack[-1][1] = 'private'
            stmt, start = '', None
        elif stmt:
            stmt += ' '
    return total, missing, grouped


def headers(folder):
    for root, dirs, files in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if d != 'test')
        for name in sorted(files):
            if name.endswith(HEADER_ENDINGS):
                yield os.path.join(root, name)


def main(argv):
    show = '--list' in argv
    show_groups = '--groups' in argv
    folders = [a for a in argv if not a.startswith('--')]
    if not folders:
        print(__doc__.strip())
        return 0
    for folder in folders:
        total, listed, group, groups = 0, [], 0, []
        for path in headers(folder):
            n, missing, g = scan(path)
            total += n
            group += g[0]
            listed += [(path, line, text) for line, text in missing]
            groups += [(path, line, text) for line, text in g[1:]]
        with_comment = total - len(listed)
        share = 100.0 * with_comment / total if total else 100.0
        print('%s: %d public declarations, %d with a comment (%d of them under a group comment),'
              ' %d without (%.0f %%)' % (folder, total, with_comment, group, len(listed), share))
        if show:
            for path, line, text in listed:
                print('  %s:%d: %s' % (path, line, text))
        if show_groups:
            for path, line, text in groups:
                print('  %s:%d: (group) %s' % (path, line, text))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
