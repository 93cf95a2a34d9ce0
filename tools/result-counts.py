#!/usr/bin/env python3
"""Reads one XML test report and prints its counts as "PASSED FAILED SKIPPED".

    tools/result-counts.py REPORT.xml

Both reports the suites write are read: GoogleTest's (--gtest_output=xml:FILE) and
ctest's JUnit report (--output-junit FILE). Every <testcase> counts once: failed when
it has a <failure> or <error> or ctest says "fail", skipped when it did not run
(skipped, disabled, not run), passed when it ran without either.

Exits with 2 when the report is missing, unreadable or not a test report: a run
that ended before writing its report must not look like an empty, clean one.
"""
import sys
import xml.etree.ElementTree as ElementTree


def counts(path):
    # A failure message may carry bytes of another code page (the programs' texts
    # under Wine); they must not cost the counts.
    with open(path, "rb") as report:
        text = report.read().decode("utf-8", errors="replace")
    root = ElementTree.fromstring(text.encode("utf-8"))
    if root.tag not in ("testsuites", "testsuite"):
        raise ValueError(f"{path}: <{root.tag}> is not a test report")
    passed = failed = skipped = 0
    for case in root.iter("testcase"):
        status = case.get("status", "run")
        result = case.get("result", "")
        if case.find("failure") is not None or case.find("error") is not None or status == "fail":
            failed += 1
        elif (case.find("skipped") is not None or status in ("notrun", "disabled")
              or result in ("skipped", "suppressed")):
            skipped += 1
        elif status == "run":
            passed += 1
        else:
            # A state this reader does not know is not a pass.
            failed += 1
    return passed, failed, skipped


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        passed, failed, skipped = counts(argv[1])
    except (OSError, ElementTree.ParseError, ValueError) as error:
        print(f"result-counts: {error}", file=sys.stderr)
        return 2
    print(passed, failed, skipped)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
