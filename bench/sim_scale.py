#!/usr/bin/env python3
"""Scale benchmark of the simulated machine: the demo machine with more family
printers and more unrelated files, run whole by vuinst-sim with the demo's user.

  bench/sim_scale.py [--sim build/bench/vuinst-sim] [--runs 3] [PRINTERS:FILES ...]

Without sizes it runs 500:10000, 2000:40000 and 5000:100000. For each size it
prints the best wall time of the runs and, from the second size on, the growth
exponent against the first (1.0 is linear). Build the simulator optimised first:
  cmake --preset bench && cmake --build --preset bench --target vuinst-sim
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEMO = os.path.join(ROOT, "sim", "demo")


def machine(printers, files):
    with open(os.path.join(DEMO, "machine.json"), encoding="utf-8") as f:
        m = json.load(f)
    # Scripts are named relative to the description's folder.
    m["scripts"] = {k: os.path.join(DEMO, v) for k, v in m["scripts"].items()}
    spooler_printers = m["spooler"]["printers"]
    for i in range(printers):
        name = "LarkSE Branch %05d" % i
        spooler_printers[name] = {
            "driver": "VELMORA Quillon LarkSE",
            "port": "VLM%d:" % (1 + i % 2),
            "printProcessor": "winprint",
            "location": "Branch %d" % i,
        }
        m["printerData"][name] = {"VelmoraDriver0N": "1", "ModelName": 15}
    # Other programs' files: a third in a few crowded folders, the rest in many small ones,
    # with long names of varied beginnings so that short names are made for them
    # without piling up on one "~n" series.
    crowded = ["C:\\windows\\system32", "C:\\windows\\system32\\spool\\drivers\\x64\\3",
               "C:\\Program Files\\Common Files\\Shared Data"]
    for i in range(files):
        if i % 3 == 0:
            folder = crowded[(i // 3) % len(crowded)]
        else:
            folder = "C:\\Program Files\\Vendor %03d\\Component %03d" % (i % 97, (i // 97) % 50)
        stem = "%06x" % ((i * 2654435761) % (1 << 24))
        m["files"]["%s\\%s program file.dat" % (folder, stem)] = "data %d" % i
    return m


def run_once(sim, path):
    start = time.perf_counter()
    proc = subprocess.run([sim, "--machine", path, "--demo-user"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode > 1:
        sys.exit("sim_scale: vuinst-sim failed with %d: %s" % (proc.returncode, proc.stderr.decode()[-2000:]))
    return elapsed


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--sim", default=os.path.join(ROOT, "build", "bench", "vuinst-sim"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("sizes", nargs="*", default=["500:10000", "2000:40000", "5000:100000"])
    args = ap.parse_args()
    base = None
    with tempfile.TemporaryDirectory() as tmp:
        for size in args.sizes:
            printers, files = (int(x) for x in size.split(":"))
            path = os.path.join(tmp, "machine-%d-%d.json" % (printers, files))
            with open(path, "w", encoding="utf-8") as f:
                json.dump(machine(printers, files), f)
            best = min(run_once(args.sim, path) for _ in range(args.runs))
            line = "%6d printers %7d files  %7.3f s" % (printers, files, best)
            if base is None:
                base = (printers + files, best)
            else:
                line += "  growth n^%.2f" % (math.log(best / base[1]) / math.log((printers + files) / base[0]))
            print(line, flush=True)


if __name__ == "__main__":
    main()
