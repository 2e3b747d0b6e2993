"""The board test's checks as named results: each check passes or fails
with a message, a failed check does not hide the ones after it, and a
scenario whose board is gone stops alone. The run ends with a summary of
every check. Standard library only."""

import sys
import traceback

from emulator import BoardGone

PASSED, FAILED, NOT_RUN = "passed", "failed", "not run"


class Outcome:
    """What a check gave: true where it passed, with the body's value."""

    def __init__(self, passed, value=None):
        self.passed = passed
        self.value = value

    def __bool__(self):
        return self.passed


class Checks:
    def __init__(self, out=sys.stdout):
        self.results = []
        self.scenario = ""
        self.out = out

    def _record(self, name, status, message):
        full = "%s: %s" % (self.scenario, name) if self.scenario else name
        self.results.append((full, status, message))
        print("%-7s %s%s" % (status.upper(), full, " (%s)" % message if message else ""), file=self.out, flush=True)

    def run(self, name, body, *arguments, says=None):
        """Runs the check's body: a failure is an AssertionError, or any
        error the body meets; says(value) is the message of a pass. Where
        the board is gone the check fails and BoardGone goes on up, to
        stop the scenario."""
        try:
            value = body(*arguments)
        except BoardGone as gone:
            self._record(name, FAILED, "the board is gone: %s" % gone)
            raise
        except AssertionError as failure:
            self._record(name, FAILED, str(failure))
            return Outcome(False)
        except Exception as error:  # noqa: BLE001 - any error of the body fails the check, not the run
            self._record(name, FAILED, "%s: %s" % (type(error).__name__, error))
            traceback.print_exc(file=sys.stderr)
            return Outcome(False)
        self._record(name, PASSED, says(value) if says else "")
        return Outcome(True, value)

    def not_run(self, name, reason):
        """A check that cannot run, for a failure before it."""
        self._record(name, NOT_RUN, reason)

    def scenario_run(self, name, body, *arguments):
        """Runs a scenario: where its board is gone, or the scenario meets
        an error outside its checks, it stops there and says so, and the
        next scenario runs."""
        self.scenario = name
        try:
            body(*arguments)
        except BoardGone as gone:
            self.scenario = ""
            self._record("%s stopped" % name, FAILED, "the board is gone: %s" % gone)
        except Exception as error:  # noqa: BLE001 - one scenario's error stops that scenario alone
            self.scenario = ""
            traceback.print_exc(file=sys.stderr)
            self._record("%s stopped" % name, FAILED, "%s: %s" % (type(error).__name__, error))
        self.scenario = ""

    def failed(self):
        return [result for result in self.results if result[1] == FAILED]

    def summary(self):
        """Every check's result, then the counts: the run's last lines."""
        print("\nThe board test's checks:", file=self.out)
        for name, status, message in self.results:
            print("  %-7s %s%s" % (status, name, ": " + message if message and status != PASSED else ""),
                  file=self.out)
        counts = {status: sum(1 for r in self.results if r[1] == status) for status in (PASSED, FAILED, NOT_RUN)}
        print("%d checks: %d passed, %d failed, %d not run" % (len(self.results), counts[PASSED], counts[FAILED],
                                                              counts[NOT_RUN]), file=self.out, flush=True)
