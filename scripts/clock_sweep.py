#!/usr/bin/env python3
"""Runs the whole test suite again at each faked moment of the "clock" label.

The moments (zone, local start) are those of the label (ZANTO_CLOCK_MOMENTS in cmake/Zanto.cmake,
which the build writes to <build>/clock_moments.txt with the changes to the environment each
makes); every test program outside the label runs at each of them in the environment the label's
runs have, in the normal build or the sanitized one. The
programs are started here, not through ctest: a ctest started
under the preload would hand its own start to every program it starts (libfaketime shares one
start among a process and its children), so the later programs would begin minutes past the
moment. Logs go to <build>/clock_sweep/<moment>/<test>.log; the failures are listed per moment.

    scripts/clock_sweep.py [--build DIR] [-j N] [-R REGEX] [MOMENT...]
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def tests_of(build):
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True, capture_output=True, text=True)
    tests = []
    for test in json.loads(shown.stdout)["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = dict(entry.split("=", 1) for entry in props.get("ENVIRONMENT", []))
        tests.append({"name": test["name"], "command": test.get("command", []), "env": env,
                      "labels": props.get("LABELS", []), "cwd": props.get("WORKING_DIRECTORY", build),
                      "timeout": float(props.get("TIMEOUT", 600))})
    return tests


def moments_of(build):
    """Each moment's changes to the environment, as the build gives them to the label's runs."""
    moments = {}
    with open(os.path.join(build, "clock_moments.txt")) as listed:
        for line in listed:
            if line.strip():
                name, *changes = line.rstrip("\n").split("\t")
                moments[name] = changes
    for changes in moments.values():
        if not os.path.exists(changed({}, changes)["LD_PRELOAD"]):
            sys.exit("libfaketime is missing (Debian package faketime): scripts/install_deps.sh installs it")
    return moments


def changed(env, changes):
    """ENV with CHANGES made, each as ctest's ENVIRONMENT_MODIFICATION makes it ("NAME=set:VALUE")."""
    env = dict(env)
    for change in changes:
        name, operation = change.split("=", 1)
        operation, value = operation.split(":", 1)
        if operation == "set":
            env[name] = value
        elif operation == "unset":
            env.pop(name, None)
        elif operation == "string_append":
            env[name] = env.get(name, "") + value
        else:
            sys.exit(f"clock_moments.txt: no such change as {operation} ({change})")
    return env


def run(test, moment_changes, log_path):
    env = changed({**os.environ, **test["env"]}, moment_changes)
    started = time.monotonic()
    with open(log_path, "w") as log:
        try:
            code = subprocess.run(test["command"], cwd=test["cwd"], env=env, stdout=log, stderr=subprocess.STDOUT,
                                  timeout=test["timeout"]).returncode
        except subprocess.TimeoutExpired:
            code = "timeout"
        except (IndexError, OSError) as error:  # no program: not built
            log.write(f"cannot start {test['command']}: {error}\n")
            code = "not built"
    return test["name"], code, time.monotonic() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.environ.get("BUILD_DIR", os.path.join(ROOT, "build")))
    parser.add_argument("-j", type=int, default=os.cpu_count())
    parser.add_argument("-R", default="", help="only the tests whose name matches")
    parser.add_argument("moments", nargs="*")
    args = parser.parse_args()
    tests = tests_of(args.build)
    moments = moments_of(args.build)
    chosen = args.moments or list(moments)
    unknown = [m for m in chosen if m not in moments]
    if unknown:
        sys.exit("Unknown moments: " + ", ".join(unknown) + "; known: " + ", ".join(moments))
    pattern = re.compile(args.R)
    suite = [t for t in tests if "clock" not in t["labels"] and pattern.search(t["name"])]
    failed_anywhere = False
    for name in chosen:
        folder = os.path.join(args.build, "clock_sweep", name)
        os.makedirs(folder, exist_ok=True)
        shown = changed({}, moments[name])
        print(f"== {name}: {shown['TZ']}, from {shown['ZANTO_FAKED_LOCAL_TIME']}", flush=True)
        with concurrent.futures.ThreadPoolExecutor(args.j) as pool:
            runs = [pool.submit(run, t, moments[name], os.path.join(folder, t["name"] + ".log"))
                    for t in sorted(suite, key=lambda t: -t["timeout"])]
            results = [r.result() for r in runs]
        failures = sorted((test, code) for test, code, _ in results if code != 0)
        failed_anywhere |= bool(failures)
        print(f"   {len(results) - len(failures)} of {len(results)} passed", flush=True)
        for test, code in failures:
            print(f"   FAILED {test} ({code}): {os.path.join(folder, test + '.log')}", flush=True)
    sys.exit(1 if failed_anywhere else 0)


if __name__ == "__main__":
    main()
