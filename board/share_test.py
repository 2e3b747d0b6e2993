#!/usr/bin/env python3
"""The shared schedule's board test: the site office's CalDAV server
(share_server.py) and two boards of the same image (share_scenario.py),
inside the network namespace that board/share.sh makes for it. Every check
is a named result, as in the board test (checks.py); the run ends with
every check's result, and fails if any failed or could not run.

    share_test.py arm64|armhf IMAGE_FOLDER WORK_FOLDER
"""

import os
import sys

import scenarios
import share_scenario
import share_server
from checks import Checks
from figures import Figures


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("arm64", "armhf"):
        print("usage: share_test.py arm64|armhf IMAGE_FOLDER WORK_FOLDER", file=sys.stderr)
        return 2
    machine, image, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    checks = Checks()
    checks.run("the test runs in a network namespace of its own, loopback alone",
               share_scenario.network_namespace, says=str)
    server = share_server.Server(os.path.join(work, "server"))
    try:
        started = checks.run("radicale listens on loopback with TLS", server.start,
                             says=lambda port: "127.0.0.1:%d" % port)
        if started:
            checks.run("the shared calendar is made over TLS, the certificate checked for %s"
                       % share_server.BOARD_ADDRESS, server.make_calendar)
            checks.run("the server refuses a wrong password", server.refuses_wrong_password)
            run = scenarios.Run(machine, image, work, checks, Figures("Shared schedule " + machine))
            checks.scenario_run("two boards", share_scenario.shared_schedule, run, server)
        else:
            checks.not_run("two boards", "no server")
    finally:
        server.stop()
    checks.summary()
    unfinished = [r for r in checks.results if r[1] != "passed"]
    if unfinished:
        print("FAIL: %d of %d checks failed or did not run; screen dumps, serial logs and the server's log are in %s"
              % (len(unfinished), len(checks.results), work))
        return 1
    print("PASS: an event made by taps on one board stood under Today on the other, through the CalDAV server")
    return 0


if __name__ == "__main__":
    sys.exit(main())
