#!/usr/bin/env python3
"""Reads the program's resource scripts and writes them as C++ tables for the host build.

    rc2cpp.py [-I DIR]... -o OUT.cpp [--depfile OUT.d] FILE.rc...
    rc2cpp.py [-I DIR]... --check-res FILE.res FILE.rc...

The Windows builds compile the same .rc files with windres; the host build has no
resource compiler, so this script turns them into tables behind
resources/host_resources.h (namespace vres). --check-res instead compares what
this script reads with a .res file that windres wrote from the same scripts, so
that the two builds cannot drift apart.

Only the part of the resource-script language that the program uses is read, with
windres's rules where they matter (default styles, upper-case names):
  #pragma code_page(65001), #pragma once, #include "file" (.h: #define only;
  .rc: read in place), #include <...> (skipped: the constants are below),
  #define / #undef / #ifdef / #ifndef / #else / #endif, // and /* */ comments;
  LANGUAGE; STRINGTABLE; DIALOGEX with STYLE, EXSTYLE, CAPTION, CLASS, FONT and
  the controls CONTROL, LTEXT, CTEXT, RTEXT, PUSHBUTTON, DEFPUSHBUTTON,
  AUTOCHECKBOX, ICON; MENU with POPUP and MENUITEM; BITMAP; ICON.
Anything else is an error rather than silently left out.
Python 3 standard library only.
"""

import argparse
import os
import struct
import sys

# Documented values of the Windows constants the scripts may use.
CONSTANTS = {
    # window styles
    'WS_OVERLAPPED': 0x00000000, 'WS_POPUP': 0x80000000, 'WS_CHILD': 0x40000000,
    'WS_MINIMIZE': 0x20000000, 'WS_VISIBLE': 0x10000000, 'WS_DISABLED': 0x08000000,
    'WS_CLIPSIBLINGS': 0x04000000, 'WS_CLIPCHILDREN': 0x02000000, 'WS_MAXIMIZE': 0x01000000,
    'WS_CAPTION': 0x00C00000, 'WS_BORDER': 0x00800000, 'WS_DLGFRAME': 0x00400000,
    'WS_VSCROLL': 0x00200000, 'WS_HSCROLL': 0x00100000, 'WS_SYSMENU': 0x00080000,
    'WS_THICKFRAME': 0x00040000, 'WS_GROUP': 0x00020000, 'WS_TABSTOP': 0x00010000,
    'WS_MINIMIZEBOX': 0x00020000, 'WS_MAXIMIZEBOX': 0x00010000,
    # extended window styles
    'WS_EX_DLGMODALFRAME': 0x1, 'WS_EX_NOPARENTNOTIFY': 0x4, 'WS_EX_TOPMOST': 0x8,
    'WS_EX_ACCEPTFILES': 0x10, 'WS_EX_TRANSPARENT': 0x20, 'WS_EX_TOOLWINDOW': 0x80,
    'WS_EX_WINDOWEDGE': 0x100, 'WS_EX_CLIENTEDGE': 0x200, 'WS_EX_CONTEXTHELP': 0x400,
    'WS_EX_RIGHT': 0x1000, 'WS_EX_RTLREADING': 0x2000, 'WS_EX_LEFTSCROLLBAR': 0x4000,
    'WS_EX_CONTROLPARENT': 0x10000, 'WS_EX_STATICEDGE': 0x20000, 'WS_EX_APPWINDOW': 0x40000,
    'WS_EX_LAYOUTRTL': 0x400000,
    # dialog styles
    'DS_ABSALIGN': 0x1, 'DS_SYSMODAL': 0x2, 'DS_3DLOOK': 0x4, 'DS_FIXEDSYS': 0x8,
    'DS_NOFAILCREATE': 0x10, 'DS_LOCALEDIT': 0x20, 'DS_SETFONT': 0x40, 'DS_MODALFRAME': 0x80,
    'DS_NOIDLEMSG': 0x100, 'DS_SETFOREGROUND': 0x200, 'DS_CONTROL': 0x400, 'DS_CENTER': 0x800,
    'DS_CENTERMOUSE': 0x1000, 'DS_CONTEXTHELP': 0x2000,
    # static controls
    'SS_LEFT': 0x0, 'SS_CENTER': 0x1, 'SS_RIGHT': 0x2, 'SS_ICON': 0x3, 'SS_BLACKRECT': 0x4,
    'SS_GRAYRECT': 0x5, 'SS_WHITERECT': 0x6, 'SS_BLACKFRAME': 0x7, 'SS_GRAYFRAME': 0x8,
    'SS_WHITEFRAME': 0x9, 'SS_SIMPLE': 0xB, 'SS_LEFTNOWORDWRAP': 0xC, 'SS_OWNERDRAW': 0xD,
    'SS_BITMAP': 0xE, 'SS_ETCHEDHORZ': 0x10, 'SS_ETCHEDVERT': 0x11, 'SS_ETCHEDFRAME': 0x12,
    'SS_NOPREFIX': 0x80, 'SS_NOTIFY': 0x100, 'SS_CENTERIMAGE': 0x200, 'SS_RIGHTJUST': 0x400,
    'SS_REALSIZEIMAGE': 0x800, 'SS_SUNKEN': 0x1000,
    # buttons
    'BS_PUSHBUTTON': 0x0, 'BS_DEFPUSHBUTTON': 0x1, 'BS_CHECKBOX': 0x2, 'BS_AUTOCHECKBOX': 0x3,
    'BS_RADIOBUTTON': 0x4, 'BS_3STATE': 0x5, 'BS_AUTO3STATE': 0x6, 'BS_GROUPBOX': 0x7,
    'BS_AUTORADIOBUTTON': 0x9, 'BS_OWNERDRAW': 0xB, 'BS_LEFTTEXT': 0x20, 'BS_ICON': 0x40,
    'BS_BITMAP': 0x80, 'BS_LEFT': 0x100, 'BS_RIGHT': 0x200, 'BS_CENTER': 0x300, 'BS_TOP': 0x400,
    'BS_BOTTOM': 0x800, 'BS_VCENTER': 0xC00, 'BS_PUSHLIKE': 0x1000, 'BS_MULTILINE': 0x2000,
    'BS_NOTIFY': 0x4000, 'BS_FLAT': 0x8000,
    # list views
    'LVS_ICON': 0x0, 'LVS_REPORT': 0x1, 'LVS_SMALLICON': 0x2, 'LVS_LIST': 0x3,
    'LVS_SINGLESEL': 0x4, 'LVS_SHOWSELALWAYS': 0x8, 'LVS_SORTASCENDING': 0x10,
    'LVS_SORTDESCENDING': 0x20, 'LVS_SHAREIMAGELISTS': 0x40, 'LVS_NOLABELWRAP': 0x80,
    'LVS_AUTOARRANGE': 0x100, 'LVS_EDITLABELS': 0x200, 'LVS_ALIGNLEFT': 0x800,
    'LVS_NOSCROLL': 0x2000, 'LVS_NOCOLUMNHEADER': 0x4000, 'LVS_NOSORTHEADER': 0x8000,
    # progress bars
    'PBS_SMOOTH': 0x1, 'PBS_VERTICAL': 0x4,
    # dialog box command ids
    'IDOK': 1, 'IDCANCEL': 2, 'IDABORT': 3, 'IDRETRY': 4, 'IDIGNORE': 5, 'IDYES': 6, 'IDNO': 7,
    # languages
    'LANG_NEUTRAL': 0x00, 'LANG_CHINESE': 0x04, 'LANG_ENGLISH': 0x09,
    'SUBLANG_NEUTRAL': 0x00, 'SUBLANG_DEFAULT': 0x01, 'SUBLANG_CHINESE_SIMPLIFIED': 0x02,
    'SUBLANG_ENGLISH_US': 0x01,
}

# Menu item flags, as LoadMenu gives them to the items.
MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP = 0x1, 0x2, 0x8, 0x10
MF_MENUBARBREAK, MF_MENUBREAK, MF_END, MF_SEPARATOR, MF_HELP = 0x20, 0x40, 0x80, 0x800, 0x4000
MENU_OPTIONS = {'GRAYED': MF_GRAYED, 'INACTIVE': MF_DISABLED, 'CHECKED': MF_CHECKED,
                'MENUBARBREAK': MF_MENUBARBREAK, 'MENUBREAK': MF_MENUBREAK, 'HELP': MF_HELP}

WS_CHILD_VISIBLE = 0x50000000
# Short control statements: class, style without a style argument, base style with one
# (windres keeps WS_TABSTOP of the buttons but drops WS_GROUP of the texts when a
# style is given).
SHORT_CONTROLS = {
    'LTEXT': ('Static', 0x00020000, 0x0),
    'CTEXT': ('Static', 0x00020001, 0x1),
    'RTEXT': ('Static', 0x00020002, 0x2),
    'PUSHBUTTON': ('Button', 0x00010000, 0x00010000),
    'DEFPUSHBUTTON': ('Button', 0x00010001, 0x00010001),
    'AUTOCHECKBOX': ('Button', 0x00010003, 0x00010003),
}
# Classes a dialog template names by number.
CLASS_ATOMS = {0x80: 'Button', 0x81: 'Edit', 0x82: 'Static', 0x83: 'ListBox',
               0x84: 'ScrollBar', 0x85: 'ComboBox'}
MEMORY_OPTIONS = {'MOVEABLE', 'FIXED', 'PURE', 'IMPURE', 'PRELOAD', 'LOADONCALL', 'DISCARDABLE'}

DS_SETFONT, WS_CAPTION = 0x40, 0x00C00000
DEFAULT_DIALOG_STYLE = 0x80880000  # WS_POPUP | WS_BORDER | WS_SYSMENU
DEFAULT_LANGUAGE = 0x0409          # windres's default


class RcError(Exception):
    pass


class Token:
    __slots__ = ('kind', 'value', 'where')

    def __init__(self, kind, value, where):
        self.kind = kind    # 'id', 'num', 'str', 'op'
        self.value = value
        self.where = where

    def __repr__(self):
        return '%s %r' % (self.kind, self.value)


# --- reading: comments, preprocessor, tokens --------------------------------

def strip_comments(text, where):
    out = []
    i, n = 0, len(text)
    in_string = False
    while i < n:
        c = text[i]
        if in_string:
            out.append(c)
            if c == '\\' and i + 1 < n:
                out.append(text[i + 1])
                i += 2
                continue
            if c == '"':
                if i + 1 < n and text[i + 1] == '"':
                    out.append('"')
                    i += 2
                    continue
                in_string = False
            elif c == '\n':
                raise RcError('%s: string not closed at the end of a line' % where)
            i += 1
        elif c == '"':
            in_string = True
            out.append(c)
            i += 1
        elif text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            if j < 0:
                raise RcError('%s: comment not closed' % where)
            out.append('\n' * text.count('\n', i, j))  # keep the line numbers
            i = j + 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def tokenize(line, where):
    tokens = []
    i, n = 0, len(line)
    while i < n:
        c = line[i]
        if c in ' \t\r\f\v':
            i += 1
        elif c == '"':
            value, i = read_string(line, i, where)
            tokens.append(Token('str', value, where))
        elif c.isdigit():
            j = i
            if line.startswith(('0x', '0X'), i):
                j = i + 2
                while j < n and line[j] in '0123456789abcdefABCDEF':
                    j += 1
                value = int(line[i + 2:j], 16)
            else:
                while j < n and line[j].isdigit():
                    j += 1
                value = int(line[i:j])
            while j < n and line[j] in 'lLuU':
                j += 1
            tokens.append(Token('num', value, where))
            i = j
        elif c.isalpha() or c == '_':
            j = i
            while j < n and (line[j].isalnum() or line[j] == '_'):
                j += 1
            word = line[i:j]
            if word == 'L' and j < n and line[j] == '"':
                raise RcError('%s: wide strings (L"...") are not read; write UTF-8' % where)
            tokens.append(Token('id', word, where))
            i = j
        elif c in ',|&()+-~{}':
            tokens.append(Token('op', c, where))
            i += 1
        else:
            raise RcError('%s: unexpected character %r' % (where, c))
    return tokens


ESCAPES = {'n': '\n', 't': '\t', 'r': '\r', 'a': '\a', '\\': '\\', '"': '"'}


def read_string(line, i, where):
    """A string literal at line[i]; returns its text and the index after it."""
    out = []
    i += 1
    n = len(line)
    while True:
        if i >= n:
            raise RcError('%s: string not closed' % where)
        c = line[i]
        if c == '"':
            if i + 1 < n and line[i + 1] == '"':
                out.append('"')
                i += 2
                continue
            return ''.join(out), i + 1
        if c == '\\':
            if i + 1 >= n:
                raise RcError('%s: backslash at the end of a string' % where)
            e = line[i + 1]
            if e in ESCAPES:
                out.append(ESCAPES[e])
                i += 2
            elif e in '01234567':
                j = i + 1
                while j < n and j < i + 4 and line[j] in '01234567':
                    j += 1
                code = int(line[i + 1:j], 8)
                if code >= 0x80:
                    raise RcError('%s: octal escape above 0x7f: write the character' % where)
                out.append(chr(code))
                i = j
            elif e in 'xX':
                j = i + 2
                while j < n and j < i + 4 and line[j] in '0123456789abcdefABCDEF':
                    j += 1
                code = int(line[i + 2:j], 16)
                if code >= 0x80:
                    raise RcError('%s: hex escape above 0x7f: write the character' % where)
                out.append(chr(code))
                i = j
            else:
                raise RcError('%s: unknown escape \\%s' % (where, e))
        else:
            out.append(c)
            i += 1


class Reader:
    """Preprocesses resource scripts into one token stream."""

    def __init__(self, include_dirs):
        self.include_dirs = include_dirs
        self.defines = {}
        self.tokens = []
        self.files = []      # every file read, for the depfile
        self.once = set()

    def find(self, name, current_dir, where):
        for d in [current_dir] + self.include_dirs:
            path = os.path.join(d, name)
            if os.path.isfile(path):
                return os.path.abspath(path)
        raise RcError('%s: cannot find "%s"' % (where, name))

    def read(self, path, header=False):
        path = os.path.abspath(path)
        if path in self.once:
            return
        self.files.append(path)
        with open(path, 'rb') as f:
            data = f.read()
        try:
            text = data.decode('utf-8')
        except UnicodeDecodeError as e:
            raise RcError('%s: not UTF-8 (%s)' % (path, e))
        if text.startswith('\ufeff'):
            text = text[1:]
        text = strip_comments(text, path)
        code_page = None
        stack = []  # one bool per open #if: whether its lines are read
        for number, line in enumerate(text.split('\n'), 1):
            where = '%s:%d' % (path, number)
            stripped = line.strip()
            active = all(stack)
            if stripped.startswith('#'):
                words = stripped[1:].split(None, 1)
                directive = words[0] if words else ''
                rest = words[1].strip() if len(words) > 1 else ''
                if directive in ('ifdef', 'ifndef'):
                    known = rest in self.defines or rest in CONSTANTS
                    stack.append(known if directive == 'ifdef' else not known)
                elif directive == 'else':
                    if not stack:
                        raise RcError('%s: #else without #if' % where)
                    stack[-1] = not stack[-1]
                elif directive == 'endif':
                    if not stack:
                        raise RcError('%s: #endif without #if' % where)
                    stack.pop()
                elif not active:
                    pass
                elif directive == 'define':
                    parts = rest.split(None, 1)
                    if not parts or '(' in parts[0]:
                        raise RcError('%s: only "#define NAME value" is read' % where)
                    tokens = tokenize(parts[1], where) if len(parts) > 1 else []
                    self.defines[parts[0]] = tokens
                elif directive == 'undef':
                    self.defines.pop(rest, None)
                elif directive == 'pragma':
                    if rest == 'once':
                        self.once.add(path)
                    elif rest.replace(' ', '').startswith('code_page('):
                        code_page = rest.replace(' ', '')[len('code_page('):-1]
                        if code_page != '65001':
                            raise RcError('%s: the scripts are UTF-8: code_page(65001)' % where)
                    else:
                        raise RcError('%s: unknown #pragma %s' % (where, rest))
                elif directive == 'include':
                    if rest.startswith('<'):
                        continue  # system headers: CONSTANTS stands for them
                    if not (rest.startswith('"') and rest.endswith('"')):
                        raise RcError('%s: bad #include' % where)
                    name = rest[1:-1]
                    included = self.find(name, os.path.dirname(path), where)
                    self.read(included, header=not name.lower().endswith('.rc'))
                else:
                    raise RcError('%s: unknown directive #%s' % (where, directive))
            elif active and stripped:
                if header:
                    raise RcError('%s: a header may hold only preprocessor lines' % where)
                if code_page is None and any(ord(ch) > 0x7f for ch in line):
                    raise RcError('%s: non-ASCII text before #pragma code_page(65001)' % where)
                self.tokens.extend(tokenize(line, where))
        if stack:
            raise RcError('%s: #if without #endif' % path)


# --- parsing -----------------------------------------------------------------

class Name:
    """A resource name: a number, or a text (upper case, as the compilers store it)."""

    def __init__(self, number=None, text=None):
        self.number = number
        self.text = text

    def key(self):
        return self.number if self.number is not None else self.text

    def __repr__(self):
        return str(self.number) if self.number is not None else '"%s"' % self.text


class Parser:
    def __init__(self, reader):
        self.tokens = reader.tokens
        self.defines = reader.defines
        self.pos = 0
        self.language = DEFAULT_LANGUAGE
        self.strings = {}       # id -> (language, text)
        self.dialogs = []
        self.menus = []
        self.bitmaps = []       # (name, language, path)
        self.icons = []

    # token helpers
    def peek(self, offset=0):
        i = self.pos + offset
        return self.tokens[i] if i < len(self.tokens) else None

    def where(self):
        t = self.peek() or (self.tokens[-1] if self.tokens else None)
        return t.where if t else '<end>'

    def next(self):
        t = self.peek()
        if t is None:
            raise RcError('unexpected end of the scripts')
        self.pos += 1
        return t

    def error(self, message):
        raise RcError('%s: %s' % (self.where(), message))

    def is_op(self, op, offset=0):
        t = self.peek(offset)
        return t is not None and t.kind == 'op' and t.value == op

    def is_word(self, *words):
        t = self.peek()
        return t is not None and t.kind == 'id' and t.value.upper() in words

    def expect_op(self, op):
        if not self.is_op(op):
            self.error('"%s" expected' % op)
        self.next()

    def comma(self):
        self.expect_op(',')

    def optional_comma(self):
        if self.is_op(','):
            self.next()

    def string(self):
        t = self.next()
        if t.kind != 'str':
            self.pos -= 1
            self.error('a string expected')
        return t.value

    def begin(self):
        if self.is_word('BEGIN') or self.is_op('{'):
            self.next()
        else:
            self.error('BEGIN expected')

    def at_end(self):
        if self.is_word('END') or self.is_op('}'):
            self.next()
            return True
        return False

    # expressions
    def constant(self, name, seen=(), where=None):
        if name in self.defines:
            if name in seen:
                self.error('%s is defined by itself' % name)
            saved = self.tokens, self.pos
            self.tokens, self.pos = self.defines[name] + [Token('op', ';', self.where())], 0
            try:
                value = self.expression(seen + (name,))
                if not self.is_op(';'):
                    self.error('the value of %s is not one expression' % name)
            finally:
                self.tokens, self.pos = saved
            return value
        if name in CONSTANTS:
            return CONSTANTS[name]
        raise RcError('%s: unknown name %s (define it in resource.h, or add the documented '
                      'value to CONSTANTS in rc2cpp.py)' % (where or self.where(), name))

    def primary(self, seen=()):
        t = self.next()
        if t.kind == 'num':
            return t.value
        if t.kind == 'id':
            return self.constant(t.value, seen, t.where)
        if t.kind == 'op' and t.value == '(':
            value = self.expression(seen)
            self.expect_op(')')
            return value
        if t.kind == 'op' and t.value == '-':
            return -self.primary(seen)
        if t.kind == 'op' and t.value == '~':
            return ~self.primary(seen) & 0xFFFFFFFF
        self.pos -= 1
        self.error('a number expected')

    def expression(self, seen=()):
        value = self.primary(seen)
        while self.is_op('|') or self.is_op('&') or self.is_op('+') or self.is_op('-'):
            op = self.next().value
            right = self.primary(seen)
            value = {'|': value | right, '&': value & right,
                     '+': value + right, '-': value - right}[op]
        return value

    def style(self, value):
        """A style expression applied to a default: "NOT x" clears bits, the rest are
        ORed in, from left to right (windres's rule)."""
        while True:
            if self.is_word('NOT'):
                self.next()
                value &= ~self.primary() & 0xFFFFFFFF
            else:
                value |= self.primary() & 0xFFFFFFFF
            if not self.is_op('|'):
                return value
            self.next()

    def name(self):
        t = self.next()
        if t.kind == 'num':
            return Name(number=t.value)
        if t.kind == 'id':
            if t.value in self.defines:
                return Name(number=self.constant(t.value) & 0xFFFF)
            return Name(text=t.value.upper())
        if t.kind == 'str':
            return Name(text=t.value.upper())
        self.pos -= 1
        self.error('a resource name expected')

    # statements
    def parse(self):
        while self.peek() is not None:
            if self.is_word('LANGUAGE'):
                self.next()
                self.language = self.language_ids()
            elif self.is_word('STRINGTABLE'):
                self.next()
                self.string_table()
            else:
                name = self.name()
                t = self.next()
                kind = t.value.upper() if t.kind == 'id' else None
                if kind == 'DIALOGEX':
                    self.dialog(name)
                elif kind == 'MENU':
                    self.menu(name)
                elif kind in ('BITMAP', 'ICON'):
                    self.memory_options()
                    path = self.string()
                    (self.bitmaps if kind == 'BITMAP' else self.icons).append(
                        (name, self.language, path, t.where))
                else:
                    self.pos -= 1
                    self.error('resource type %r is not read by rc2cpp.py' % (t.value,))
        return self

    def language_ids(self):
        primary = self.expression()
        self.comma()
        sub = self.expression()
        return (sub << 10) | primary

    def memory_options(self):
        while self.is_word(*MEMORY_OPTIONS):
            self.next()

    def resource_options(self):
        """LANGUAGE (and the ignored CHARACTERISTICS and VERSION) of one resource."""
        language = self.language
        while self.is_word('LANGUAGE', 'CHARACTERISTICS', 'VERSION'):
            word = self.next().value.upper()
            if word == 'LANGUAGE':
                language = self.language_ids()
            else:
                self.expression()
        return language

    def string_table(self):
        self.memory_options()
        language = self.resource_options()
        self.begin()
        while not self.at_end():
            number = self.expression()
            self.optional_comma()
            where = self.where()
            text = self.string()
            if not 0 <= number <= 0xFFFF:
                raise RcError('%s: string id %d out of range' % (where, number))
            if number in self.strings:
                raise RcError('%s: string %d twice' % (where, number))
            self.strings[number] = (language, text)

    def dialog(self, name):
        self.memory_options()
        d = dict(name=name, x=self.expression())
        self.comma()
        d['y'] = self.expression()
        self.comma()
        d['cx'] = self.expression()
        self.comma()
        d['cy'] = self.expression()
        d['help'] = 0
        if self.is_op(','):
            self.next()
            d['help'] = self.expression()
        style = None
        d.update(exstyle=0, caption='', cls=None, font=None, menu=None, controls=[])
        language = self.language
        while not (self.is_word('BEGIN') or self.is_op('{')):
            word = self.next()
            w = word.value.upper() if word.kind == 'id' else None
            if w == 'STYLE':
                style = self.style(0)
            elif w == 'EXSTYLE':
                d['exstyle'] = self.style(0)
            elif w == 'CAPTION':
                d['caption'] = self.string()
            elif w == 'CLASS':
                # Kept as written (windres stores it in upper case; class names
                # compare without case anyway).
                t = self.peek()
                d['cls'] = Name(text=self.next().value) if t is not None and t.kind == 'str' else self.name()
            elif w == 'MENU':
                d['menu'] = self.name()
            elif w == 'FONT':
                size = self.expression()
                self.comma()
                face = self.string()
                extra = []
                while self.is_op(','):
                    self.next()
                    extra.append(self.expression())
                if len(extra) > 3:
                    self.error('FONT takes size, face, weight, italic, charset')
                weight, italic, charset = (extra + [0, 0, 1][len(extra):])[:3]
                d['font'] = (size, face, weight, italic, charset)
            elif w == 'LANGUAGE':
                language = self.language_ids()
            elif w in ('CHARACTERISTICS', 'VERSION'):
                self.expression()
            else:
                self.pos -= 1
                self.error('dialog statement %r is not read by rc2cpp.py' % (word.value,))
        style = DEFAULT_DIALOG_STYLE if style is None else style
        if d['caption']:
            style |= WS_CAPTION
        if d['font']:
            style |= DS_SETFONT
        d['style'] = style
        d['language'] = language
        self.begin()
        while not self.at_end():
            d['controls'].append(self.control())
        self.dialogs.append(d)

    def control_text(self):
        t = self.peek()
        if t is not None and t.kind == 'str':
            return Name(text=self.next().value)
        return Name(number=self.expression() & 0xFFFF)

    def control(self):
        word = self.next()
        w = word.value.upper() if word.kind == 'id' else None
        c = dict(where=word.where, exstyle=0, help=0)
        if w == 'CONTROL':
            c['text'] = self.control_text()
            self.comma()
            c['id'] = self.expression()
            self.comma()
            t = self.next()
            if t.kind != 'str':
                self.pos -= 1
                self.error('the class of a CONTROL is written as a string')
            c['cls'] = t.value
            self.comma()
            c['style'] = self.style(WS_CHILD_VISIBLE)
            for field in ('x', 'y', 'cx', 'cy'):
                self.comma()
                c[field] = self.expression()
            self.control_tail(c)
        elif w in SHORT_CONTROLS:
            cls, default, base = SHORT_CONTROLS[w]
            c['text'] = Name(text=self.string())
            self.comma()
            c['id'] = self.expression()
            for field in ('x', 'y', 'cx', 'cy'):
                self.comma()
                c[field] = self.expression()
            c['cls'] = cls
            c['style'] = WS_CHILD_VISIBLE | default
            if self.is_op(','):
                self.next()
                c['style'] = self.style(WS_CHILD_VISIBLE | base)
                self.control_tail(c)
        elif w == 'ICON':
            # windres sizes an icon control 0 x 0 (the control fits itself to the
            # icon); a size written here would be dropped.
            c['text'] = self.control_text()
            self.comma()
            c['id'] = self.expression()
            self.comma()
            c['x'] = self.expression()
            self.comma()
            c['y'] = self.expression()
            c['cx'] = c['cy'] = 0
            c['cls'] = 'Static'
            c['style'] = WS_CHILD_VISIBLE | CONSTANTS['SS_ICON']
            if self.is_op(','):
                self.error('write an ICON control as ICON icon, id, x, y')
        else:
            self.pos -= 1
            self.error('control statement %r is not read by rc2cpp.py' % (word.value,))
        c['id'] &= 0xFFFFFFFF
        return c

    def control_tail(self, c):
        if self.is_op(','):
            self.next()
            c['exstyle'] = self.style(0)
            if self.is_op(','):
                self.next()
                c['help'] = self.expression()

    def menu(self, name):
        self.memory_options()
        language = self.resource_options()
        self.begin()
        items = self.menu_items()
        self.menus.append(dict(name=name, language=language, items=items))

    def menu_items(self):
        items = []
        while not self.at_end():
            word = self.next()
            w = word.value.upper() if word.kind == 'id' else None
            if w == 'MENUITEM':
                if self.is_word('SEPARATOR'):
                    self.next()
                    items.append(dict(id=0, text='', flags=MF_SEPARATOR, items=None))
                    continue
                text = self.string()
                self.comma()
                number = self.expression()
                flags = self.menu_options()
                items.append(dict(id=number & 0xFFFF, text=text, flags=flags, items=None))
            elif w == 'POPUP':
                text = self.string()
                flags = self.menu_options() | MF_POPUP
                self.begin()
                items.append(dict(id=0, text=text, flags=flags, items=self.menu_items()))
            else:
                self.pos -= 1
                self.error('menu statement %r is not read by rc2cpp.py' % (word.value,))
        return items

    def menu_options(self):
        flags = 0
        while True:
            if self.is_op(','):
                self.next()
                continue
            if self.is_word(*MENU_OPTIONS):
                flags |= MENU_OPTIONS[self.next().value.upper()]
                continue
            return flags


# --- pictures ----------------------------------------------------------------

def resolve_file(name, base_dir, include_dirs, where):
    for d in [base_dir] + include_dirs:
        path = os.path.join(d, name)
        if os.path.isfile(path):
            return os.path.abspath(path)
    raise RcError('%s: cannot find "%s"' % (where, name))


def read_bitmap(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:2] != b'BM' or len(data) < 54:
        raise RcError('%s: not a BMP file' % path)
    return data


def read_icon(path):
    """Returns the file and its images as (width, height, colours, planes, bits, data)."""
    with open(path, 'rb') as f:
        data = f.read()
    reserved, kind, count = struct.unpack_from('<HHH', data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        raise RcError('%s: not an icon file' % path)
    images = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, offset = struct.unpack_from('<BBBBHHII', data, 6 + 16 * i)
        images.append((w or 256, h or 256, colours, planes, bits, data[offset:offset + size]))
    return data, images


# --- output: C++ tables --------------------------------------------------------

def c_string(text):
    out = ['"']
    for ch in text:
        if ch == '"':
            out.append('\\"')
        elif ch == '\\':
            out.append('\\\\')
        elif ch == '\n':
            out.append('\\n')
        elif ch == '\t':
            out.append('\\t')
        elif ch == '\r':
            out.append('\\r')
        elif ord(ch) < 0x20 or ord(ch) == 0x7f:
            out.append('\\%03o' % ord(ch))
        elif ch == '?':
            out.append('\\?')  # never a trigraph
        else:
            out.append(ch)
    out.append('"')
    return ''.join(out)


def c_name(name):
    if name.number is not None:
        return '{%du, ""}' % name.number
    return '{0u, %s}' % c_string(name.text)


def c_bytes(data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append('    ' + ', '.join('0x%02x' % b for b in data[i:i + 16]) + ',')
    return '\n'.join(lines)


def generate(parser, inputs):
    out = []
    put = out.append
    put('// Generated by tools/rc2cpp.py from %s: edit those, not this file.'
        % ', '.join(os.path.basename(p) for p in inputs))
    put('#include "resources/host_resources.h"')
    put('')
    put('namespace vres {')
    put('namespace {')
    put('')

    put('const String kStrings[] = {')
    for number in sorted(parser.strings):
        language, text = parser.strings[number]
        size = len(text.encode('utf-8'))
        put('    {%du, %du, %s, %d},' % (number, language, c_string(text), size))
    put('};')
    put('')

    for i, d in enumerate(parser.dialogs):
        if not d['controls']:
            continue
        put('const DialogControl kDialog%dControls[] = {' % i)
        for c in d['controls']:
            put('    {%d, %s, %s, 0x%08xu, 0x%08xu, %d, %d, %d, %d, %du},' % (
                c['id'] if c['id'] < 0x80000000 else c['id'] - 0x100000000,
                c_string(c['cls']), c_name(c['text']), c['style'], c['exstyle'],
                c['x'], c['y'], c['cx'], c['cy'], c['help']))
        put('};')
        put('')
    if parser.dialogs:
        put('const Dialog kDialogs[] = {')
        for i, d in enumerate(parser.dialogs):
            size, face, weight, italic, charset = d['font'] or (0, '', 0, 0, 0)
            cls = '' if d['cls'] is None else (d['cls'].text if d['cls'].text is not None
                                               else '#%d' % d['cls'].number)
            menu = Name(number=0) if d['menu'] is None else d['menu']
            controls = ('kDialog%dControls' % i, len(d['controls'])) if d['controls'] else ('nullptr', 0)
            put('    {%s, %du, 0x%08xu, 0x%08xu, %d, %d, %d, %d, %s, %s, %s,' % (
                c_name(d['name']), d['language'], d['style'], d['exstyle'],
                d['x'], d['y'], d['cx'], d['cy'], c_string(d['caption']), c_string(cls),
                c_name(menu)))
            put('     %d, %s, %d, %s, %d, %s, %d, %du},' % (
                size, c_string(face), weight, 'true' if italic else 'false', charset,
                controls[0], controls[1], d['help']))
        put('};')
        put('')

    counter = [0]

    def emit_items(items):
        index = counter[0]
        counter[0] += 1
        rows = []
        for item in items:
            if item['items']:
                child, count = emit_items(item['items'])
            else:
                child, count = 'nullptr', 0
            rows.append('    {%du, %s, 0x%04xu, %s, %d},' % (
                item['id'], c_string(item['text']), item['flags'], child, count))
        put('const MenuItem kMenuItems%d[] = {' % index)
        out.extend(rows)
        put('};')
        put('')
        return 'kMenuItems%d' % index, len(items)

    menu_rows = []
    for m in parser.menus:
        table, count = emit_items(m['items']) if m['items'] else ('nullptr', 0)
        menu_rows.append('    {%s, %du, %s, %d},' % (c_name(m['name']), m['language'], table, count))
    if menu_rows:
        put('const Menu kMenus[] = {')
        out.extend(menu_rows)
        put('};')
        put('')

    bitmap_rows = []
    for i, (name, language, path, _) in enumerate(parser.bitmaps):
        data = read_bitmap(path)
        put('const unsigned char kBitmapFile%d[] = {' % i)
        put(c_bytes(data))
        put('};')
        put('')
        bitmap_rows.append('    {%s, %du, kBitmapFile%d, sizeof kBitmapFile%d},' % (
            c_name(name), language, i, i))
    if bitmap_rows:
        put('const Bitmap kBitmaps[] = {')
        out.extend(bitmap_rows)
        put('};')
        put('')

    icon_rows = []
    for i, (name, language, path, _) in enumerate(parser.icons):
        data, images = read_icon(path)
        largest = max(images, key=lambda im: (im[0] * im[1], im[4]))
        put('const unsigned char kIconFile%d[] = {' % i)
        put(c_bytes(data))
        put('};')
        put('')
        icon_rows.append('    {%s, %du, kIconFile%d, sizeof kIconFile%d, %d, %d},' % (
            c_name(name), language, i, i, largest[0], largest[1]))
    if icon_rows:
        put('const Icon kIcons[] = {')
        out.extend(icon_rows)
        put('};')
        put('')

    def table(rows, name):
        return (name, 'sizeof %s / sizeof %s[0]' % (name, name)) if rows else ('nullptr', '0')

    parts = [table(parser.strings, 'kStrings'), table(parser.dialogs, 'kDialogs'),
             table(menu_rows, 'kMenus'), table(bitmap_rows, 'kBitmaps'),
             table(icon_rows, 'kIcons')]
    put('const Catalogue kCatalogue = {')
    for pointer, count in parts:
        put('    %s, %s,' % (pointer, count))
    put('};')
    put('')
    put('}  // namespace')
    put('')
    put('const Catalogue& All() { return kCatalogue; }')
    put('')
    put('}  // namespace vres')
    return '\n'.join(out) + '\n'


# --- --check-res: compare with what windres wrote ----------------------------

RT_BITMAP, RT_ICON, RT_MENU, RT_DIALOG, RT_STRING, RT_GROUP_ICON = 2, 3, 4, 5, 6, 14


def read_res(path):
    """The resources of a .res file: {(type, name, language): data}; names as Name keys."""
    with open(path, 'rb') as f:
        data = f.read()
    resources = {}
    pos = 0
    while pos + 8 <= len(data):
        size, header_size = struct.unpack_from('<II', data, pos)
        p = pos + 8
        kind, p = res_id(data, p)
        name, p = res_id(data, p)
        p = (p + 3) & ~3
        _, _, language = struct.unpack_from('<IHH', data, p)
        body = data[pos + header_size:pos + header_size + size]
        if not (kind == 0 and name == 0 and size == 0):
            resources[(kind, name, language)] = body
        pos = (pos + header_size + size + 3) & ~3
    return resources


def res_id(data, p):
    if struct.unpack_from('<H', data, p)[0] == 0xFFFF:
        return struct.unpack_from('<H', data, p + 2)[0], p + 4
    text, p = wide_string(data, p)
    return text, p


def wide_string(data, p):
    end = p
    while struct.unpack_from('<H', data, end)[0] != 0:
        end += 2
    return data[p:end].decode('utf-16-le'), end + 2


def sz_or_ord(data, p):
    first = struct.unpack_from('<H', data, p)[0]
    if first == 0:
        return None, p + 2
    if first == 0xFFFF:
        return struct.unpack_from('<H', data, p + 2)[0], p + 4
    return wide_string(data, p)


def decode_dialog(body):
    version, signature, help_id, exstyle, style, count, x, y, cx, cy = \
        struct.unpack_from('<HHIIIHhhhh', body, 0)
    if (version, signature) != (1, 0xFFFF):
        raise RcError('not a DIALOGEX template')
    p = 26
    menu, p = sz_or_ord(body, p)
    cls, p = sz_or_ord(body, p)
    caption, p = wide_string(body, p)
    d = dict(help=help_id, exstyle=exstyle, style=style, x=x, y=y, cx=cx, cy=cy,
             menu=menu, cls=cls, caption=caption, font=None, controls=[])
    if style & DS_SETFONT:
        size, weight, italic, charset = struct.unpack_from('<HHBB', body, p)
        face, p = wide_string(body, p + 6)
        d['font'] = (size, face, weight, italic, charset)
    for _ in range(count):
        p = (p + 3) & ~3
        c_help, c_exstyle, c_style, cx_, cy_, ccx, ccy, c_id = struct.unpack_from('<IIIhhhhI', body, p)
        p += 24
        c_cls, p = sz_or_ord(body, p)
        c_text, p = sz_or_ord(body, p)
        extra = struct.unpack_from('<H', body, p)[0]
        p += 2 + extra
        d['controls'].append(dict(help=c_help, exstyle=c_exstyle, style=c_style, x=cx_, y=cy_,
                                  cx=ccx, cy=ccy, id=c_id,
                                  cls=CLASS_ATOMS.get(c_cls, c_cls) if isinstance(c_cls, int) else c_cls,
                                  text=c_text))
    return d


def decode_menu(body):
    version, header = struct.unpack_from('<HH', body, 0)
    if version != 0:
        raise RcError('not a MENU resource')
    items, _ = decode_menu_items(body, 4 + header)
    return items


def decode_menu_items(body, p):
    items = []
    while True:
        flags = struct.unpack_from('<H', body, p)[0]
        p += 2
        if flags & MF_POPUP:
            text, p = wide_string(body, p)
            children, p = decode_menu_items(body, p)
            items.append(dict(id=0, text=text, flags=flags & ~MF_END, items=children))
        else:
            number = struct.unpack_from('<H', body, p)[0]
            text, p = wide_string(body, p + 2)
            f = flags & ~MF_END
            if number == 0 and text == '' and f == 0:
                f = MF_SEPARATOR
            items.append(dict(id=number, text=text, flags=f, items=None))
        if flags & MF_END:
            return items, p


def check_res(parser, res_path):
    res = read_res(res_path)
    problems = []
    seen = set()

    def take(kind, name, language, what):
        key = (kind, name, language)
        if key not in res:
            problems.append('%s is missing from %s' % (what, res_path))
            return None
        seen.add(key)
        return res[key]

    # strings, by blocks of 16
    blocks = {}
    for number, (language, text) in parser.strings.items():
        blocks.setdefault((number >> 4) + 1, {})[number & 15] = (language, text)
    for block, entries in sorted(blocks.items()):
        languages = {lang for lang, _ in entries.values()}
        for language in languages:
            body = take(RT_STRING, block, language, 'string block %d' % block)
            if body is None:
                continue
            p = 0
            for slot in range(16):
                length = struct.unpack_from('<H', body, p)[0]
                text = body[p + 2:p + 2 + 2 * length].decode('utf-16-le')
                p += 2 + 2 * length
                want = entries.get(slot)
                number = (block - 1) * 16 + slot
                if want is None or want[0] != language:
                    if length:
                        problems.append('string %d: windres has %r, the scripts nothing' % (number, text))
                elif text != want[1]:
                    problems.append('string %d: windres %r, rc2cpp %r' % (number, text, want[1]))

    for d in parser.dialogs:
        body = take(RT_DIALOG, d['name'].key(), d['language'], 'dialog %r' % d['name'])
        if body is None:
            continue
        got = decode_dialog(body)
        label = 'dialog %r' % d['name']
        mine_cls = None if d['cls'] is None else d['cls'].key()
        for field, mine in (('style', d['style']), ('exstyle', d['exstyle']), ('x', d['x']),
                            ('y', d['y']), ('cx', d['cx']), ('cy', d['cy']),
                            ('caption', d['caption']), ('help', d['help']),
                            ('font', d['font'])):
            if got[field] != mine:
                problems.append('%s %s: windres %r, rc2cpp %r' % (label, field, got[field], mine))
        if str(got['cls']).upper() != str(mine_cls).upper() and not (got['cls'] is None and mine_cls is None):
            problems.append('%s class: windres %r, rc2cpp %r' % (label, got['cls'], mine_cls))
        if len(got['controls']) != len(d['controls']):
            problems.append('%s: windres %d controls, rc2cpp %d'
                            % (label, len(got['controls']), len(d['controls'])))
            continue
        for g, c in zip(got['controls'], d['controls']):
            text = c['text'].number if c['text'].number is not None else c['text'].text
            if g['text'] is None:
                g['text'] = ''
            for field, mine in (('id', c['id']), ('style', c['style']), ('exstyle', c['exstyle']),
                                ('x', c['x']), ('y', c['y']), ('cx', c['cx']), ('cy', c['cy']),
                                ('help', c['help']), ('text', text)):
                if g[field] != mine:
                    problems.append('%s control %d %s: windres %r, rc2cpp %r'
                                    % (label, c['id'], field, g[field], mine))
            if str(g['cls']).upper() != c['cls'].upper():
                problems.append('%s control %d class: windres %r, rc2cpp %r'
                                % (label, c['id'], g['cls'], c['cls']))

    for m in parser.menus:
        body = take(RT_MENU, m['name'].key(), m['language'], 'menu %r' % m['name'])
        if body is not None and decode_menu(body) != m['items']:
            problems.append('menu %r: windres %r, rc2cpp %r' % (m['name'], decode_menu(body), m['items']))

    for name, language, path, _ in parser.bitmaps:
        body = take(RT_BITMAP, name.key(), language, 'bitmap %r' % name)
        if body is not None and body != read_bitmap(path)[14:]:
            problems.append('bitmap %r differs from %s' % (name, path))

    for name, language, path, _ in parser.icons:
        body = take(RT_GROUP_ICON, name.key(), language, 'icon %r' % name)
        if body is None:
            continue
        _, images = read_icon(path)
        count = struct.unpack_from('<H', body, 4)[0]
        if count != len(images):
            problems.append('icon %r: windres %d images, the file %d' % (name, count, len(images)))
            continue
        for i, image in enumerate(images):
            w, h, _, _, _, bits, _, icon_id = struct.unpack_from('<BBBBHHIH', body, 6 + 14 * i)
            data = take(RT_ICON, icon_id, language, 'icon image %d' % icon_id)
            if data is not None and data != image[5]:
                problems.append('icon %r image %d differs from %s' % (name, i, path))

    modelled = {RT_BITMAP, RT_ICON, RT_MENU, RT_DIALOG, RT_STRING, RT_GROUP_ICON}
    for key in res:
        if key[0] in modelled and key not in seen:
            problems.append('windres has %r, which rc2cpp did not read' % (key,))
    return problems


# --- main ----------------------------------------------------------------------

def load(inputs, include_dirs):
    reader = Reader(include_dirs)
    for path in inputs:
        reader.read(path)
    parser = Parser(reader).parse()
    resolved = []
    for kind in ('bitmaps', 'icons'):
        entries = []
        for name, language, file_name, where in getattr(parser, kind):
            base = os.path.dirname(where.rsplit(':', 1)[0])
            path = resolve_file(file_name, base, include_dirs, where)
            resolved.append(path)
            entries.append((name, language, path, where))
        setattr(parser, kind, entries)
    return parser, reader.files + resolved


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('inputs', nargs='+', metavar='FILE.rc')
    ap.add_argument('-I', dest='include_dirs', action='append', default=[])
    ap.add_argument('-o', dest='output')
    ap.add_argument('--depfile')
    ap.add_argument('--check-res', metavar='FILE.res')
    args = ap.parse_args(argv)
    if bool(args.output) == bool(args.check_res):
        ap.error('give either -o or --check-res')
    try:
        parser, files = load(args.inputs, args.include_dirs)
        if args.check_res:
            problems = check_res(parser, args.check_res)
            for p in problems:
                print('rc2cpp: ' + p, file=sys.stderr)
            return 1 if problems else 0
        text = generate(parser, args.inputs)
    except RcError as e:
        print('rc2cpp: error: %s' % e, file=sys.stderr)
        return 1
    with open(args.output, 'w', encoding='utf-8') as f:
        f.write(text)
    if args.depfile:
        with open(args.depfile, 'w', encoding='utf-8') as f:
            deps = ' '.join(p.replace(' ', '\\ ') for p in [os.path.abspath(__file__)] + files)
            f.write('%s: %s\n' % (os.path.abspath(args.output).replace(' ', '\\ '), deps))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
