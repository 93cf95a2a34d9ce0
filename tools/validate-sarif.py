#!/usr/bin/env python3
"""Validates vuinst-check's SARIF with the SARIF Multitool and with the SARIF 2.1.0 JSON
schema that the Multitool's package carries (both installed by tools/setup.sh).

    tools/validate-sarif.py VUINST_CHECK [SCRIPT...]

Runs VUINST_CHECK --format sarif on each SCRIPT on its own, on all of them together and
on a missing file, and fails on the first report that either validator rejects.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

MULTITOOL = "sarif-multitool-linux"


def fail(message):
    print("validate-sarif: " + message, file=sys.stderr)
    sys.exit(1)


def schema_path():
    tool = shutil.which(MULTITOOL)
    if tool is None:
        fail(MULTITOOL + " not found: tools/setup.sh installs it (npm @microsoft/sarif-multitool-linux)")
    schema = os.path.join(os.path.dirname(os.path.realpath(tool)), "sarif-2.1.0.json")
    if not os.path.isfile(schema):
        fail("the SARIF 2.1.0 schema is not beside " + os.path.realpath(tool))
    return tool, schema


def validate_schema(schema, log, name):
    import jsonschema

    with open(schema, encoding="utf-8") as f:
        definition = json.load(f)
    validator_class = jsonschema.validators.validator_for(definition)
    errors = sorted(validator_class(definition).iter_errors(log), key=lambda e: list(e.path))
    if errors:
        first = errors[0]
        fail("%s: the schema rejects it at %s: %s" % (name, "/".join(map(str, first.path)), first.message))


def validate_multitool(tool, path, work, name):
    out = os.path.join(work, "validation.sarif")
    run = subprocess.run([tool, "validate", path, "--output", out, "--log", "ForceOverwrite", "--quiet"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if not os.path.isfile(out):
        fail("%s: the Multitool wrote no result (exit %d):\n%s" % (name, run.returncode, run.stdout))
    with open(out, encoding="utf-8-sig") as f:
        results = json.load(f)["runs"][0].get("results", [])
    # Results without a level are warnings; "error" is what the format forbids.
    errors = [r for r in results if r.get("level") == "error"]
    if errors or run.returncode != 0:
        texts = [r["ruleId"] + ": " + (r["message"].get("text") or " ".join(r["message"].get("arguments", [])))
                 for r in errors]
        fail("%s: the Multitool rejects it (exit %d):\n  %s" % (name, run.returncode, "\n  ".join(texts)))


def main():
    if len(sys.argv) < 2:
        fail("usage: validate-sarif.py VUINST_CHECK [SCRIPT...]")
    check = os.path.abspath(sys.argv[1])
    # Named relative to the folder they share, as a CI job names its repository's files.
    scripts = [os.path.abspath(s) for s in sys.argv[2:]]
    base = os.path.commonpath([os.path.dirname(s) for s in scripts]) if scripts else os.getcwd()
    scripts = [os.path.relpath(s, base) for s in scripts]
    tool, schema = schema_path()
    runs = [[s] for s in scripts] + ([scripts] if len(scripts) > 1 else []) + [["missing-script.unv"]]
    with tempfile.TemporaryDirectory() as work:
        for args in runs:
            name = " ".join(args)
            produced = subprocess.run([check, "--format", "sarif"] + args, stdout=subprocess.PIPE, text=True, cwd=base)
            if produced.returncode not in (0, 1, 2):
                fail("%s: vuinst-check ended with %d" % (name, produced.returncode))
            path = os.path.join(work, "report.sarif")
            with open(path, "w", encoding="utf-8") as f:
                f.write(produced.stdout)
            log = json.loads(produced.stdout)
            validate_schema(schema, log, name)
            validate_multitool(tool, path, work, name)
            print("valid: %s (%d results)" % (name, len(log["runs"][0]["results"])))


if __name__ == "__main__":
    main()
