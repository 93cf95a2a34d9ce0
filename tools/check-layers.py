#!/usr/bin/env python3
"""Checks the direction of the program's folders: a file may include headers of its
own folder, of the folders below it, of platform/ and of resources/, never of a folder
above it (nor of the tests, benchmarks or tools). Also checks that the program's
folders release no handle by hand: only the owners of core/handles.h call the release
functions.

    tools/check-layers.py [--root DIR]   check the tree (default: this repository)
    tools/check-layers.py --self-test    show that the check finds a planted upward
                                         include and passes the same tree without it

Prints one line per offending include or release and exits with 1 when there is any.
"""
import argparse
import os
import re
import sys
import tempfile

# Bottom to top; a folder may include itself and everything before it.
LAYERS = ["core", "ui", "scripts", "printers", "removal", "app"]
# Beneath every layer: the operating-system layer and the resources.
BASE = {"platform", "resources"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
RELEASE = re.compile(
    r"\b(RegCloseKey|ClosePrinter|CloseServiceHandle|FindClose|CloseHandle|FreeLibrary|FreeSid|DeleteObject|"
    r"ImageList_Destroy|LocalFree|HeapFree|GlobalFree)\s*\(")
OWNERS = os.path.join("core", "handles.h")


def level(folder):
    if folder in BASE:
        return -1
    if folder in LAYERS:
        return LAYERS.index(folder)
    return None  # tests, bench, fuzz, tools: above everything the program is made of


def violations(root):
    found = []
    checked = 0
    for folder in LAYERS + sorted(BASE):
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            continue
        own = level(folder)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                checked += 1
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        if folder in LAYERS and rel != OWNERS:
                            code = line.split("//", 1)[0]
                            release = RELEASE.search(code)
                            if release:
                                found.append(f"{rel}:{number}: {release.group(1)} by hand, not through an owner")
                        match = INCLUDE.match(line)
                        if not match or "/" not in match.group(1):
                            continue  # a file beside the includer, or no project header
                        target = match.group(1).split("/", 1)[0]
                        if not os.path.isdir(os.path.join(root, target)):
                            continue  # a header of the platform's include paths ("win32/...")
                        theirs = level(target)
                        if theirs is None or theirs > own:
                            found.append(f"{rel}:{number}: {folder}/ includes {match.group(1)} from a folder above it")
    return found, checked


def check(root, quiet=False):
    found, checked = violations(root)
    for line in found:
        print(line)
    if not quiet:
        state = "FAILED" if found else "ok"
        print(f"{state}: {checked} files checked, {len(found)} upward includes or releases by hand")
    return not found


def self_test():
    """The check must pass a tree in order and fail the same tree with one upward include."""
    with tempfile.TemporaryDirectory() as root:
        files = {
            "core/text.h": '#include "platform/win.h"\n',
            "core/handles.h": "inline void Close(HKEY h) { RegCloseKey(h); }\n",
            "platform/files.cpp": "BOOL WINAPI FindClose(HANDLE h) { return CloseHandle(h); }\n",
            "scripts/ini.cpp": '#include "core/text.h"\n#include "scripts/ini.h"\n',
            "scripts/ini.h": "#pragma once\n",
            "app/main.cpp": '#include "scripts/ini.h"\n#include "resources/resource.h"\n',
            "platform/win.h": '#include "win32/base.h"\n',
            "resources/resource.h": "#pragma once\n",
        }
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as out:
                out.write(text)
        clean = not violations(root)[0]
        with open(os.path.join(root, "scripts/ini.cpp"), "a") as out:
            out.write('#include "app/startup.h"\n')
        os.makedirs(os.path.join(root, "core"), exist_ok=True)
        with open(os.path.join(root, "core/text.cpp"), "w") as out:
            out.write('#include "tests/support/fixtures.h"\n')
        os.makedirs(os.path.join(root, "tests/support"), exist_ok=True)
        with open(os.path.join(root, "app/main.cpp"), "a") as out:
            out.write("// RegCloseKey(key) in a comment is no call\n    RegCloseKey(key);\n")
        planted = violations(root)[0]
        expected = {"scripts/ini.cpp:3", "core/text.cpp:1", "app/main.cpp:4"}
        seen = {line.split(": ", 1)[0] for line in planted}
        ok = clean and seen == expected
        print(f"{'ok' if ok else 'FAILED'}: clean tree passes: {clean}; planted faults found: {sorted(seen)}")
        return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    ok = self_test() if args.self_test else check(os.path.abspath(args.root))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
