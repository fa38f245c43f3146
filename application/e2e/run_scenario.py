#!/usr/bin/env python3
"""Runs one end-to-end scenario of the editor under its own X server.

usage: run_scenario.py <scenario> --binary <quodex> --sample <sample edition>
                       --shots <screenshot folder> [--timeout-scale N]

Exits with 0 iff every step of the scenario passed. A failure names its step
and leaves failure.png, the window list and the program's output behind.
"""

import argparse
import os
import signal
import sys
import time

# The source folder stays free of compiled files.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scenarios  # noqa: E402
from xsession import Session  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(scenarios.SCENARIOS))
    parser.add_argument("--binary", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--shots", required=True)
    parser.add_argument("--timeout-scale", type=float, default=1.0)
    parser.add_argument("--displays", default=os.environ.get("QUODEX_E2E_DISPLAYS", "90-99"),
                        help="range of X display numbers to try, e.g. 90-99")
    args = parser.parse_args()
    first, last = (int(n) for n in args.displays.split("-"))

    # CTest ends a test that runs too long with a signal: leave through the
    # clean-up all the same.
    def interrupted(number, frame):
        raise SystemExit("interrupted by signal %d" % number)
    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGINT, interrupted)

    session = Session(args.scenario, args.binary, args.sample, args.shots, args.timeout_scale,
                      range(first, last + 1))
    started = time.monotonic()
    failed = True
    try:
        session.open()
        print("X display %s, edition copy %s" % (session.display, session.edition), flush=True)
        scenarios.SCENARIOS[args.scenario](session)
        failed = False
    except (Exception, SystemExit) as error:  # every failure, also of the driver, names its step
        session.report_failure("%s: %s" % (type(error).__name__, error))
    finally:
        session.close(failed)
    print("%s %s in %.1f s; screenshots in %s" % (args.scenario, "FAILED" if failed else "passed",
                                                  time.monotonic() - started, session.shots))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
