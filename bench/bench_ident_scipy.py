#!/usr/bin/env python3
"""The reference of bench_ident: scipy.optimize.least_squares fitting the relations of one output
to a step test with the structures and dead times given, as an engineer would write it with
SciPy: every relation discretised as the engine does it (backward difference, seated at rest on
the first row) and run by scipy.signal.lfilter, shifted by its dead time; gains, time constants
and the level fitted together from a plain start.

Usage: bench_ident_scipy.py FILE. FILE holds "# step T", then one "# KIND DELAY" line per input
(KIND first, second or integrating; DELAY in steps), then rows of "y u1 u2 ...".
Prints the CPU time of the fit (without starting the interpreter, importing and reading the
file), then the fitted gains.
"""

import sys
import time

import numpy as np
from scipy.optimize import least_squares
from scipy.signal import lfilter, lfiltic


def read(path):
    step, forms = None, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#"):
                break
            words = line[1:].split()
            if words[0] == "step":
                step = float(words[1])
            else:
                forms.append((words[0], int(words[1])))
    data = np.loadtxt(path, comments="#")
    return step, forms, data[:, 0], data[:, 1:]


def response(kind, t1, t2, step, u, delay):
    """The unit-gain output of one relation, seated on u[0] and delayed by `delay` steps."""
    if kind == "first":
        a2, a1, a0 = 0.0, t1, 1.0
    elif kind == "second":
        a2, a1, a0 = t1 * t2, t1 + t2, 1.0
    else:
        a2, a1, a0 = 0.0, 1.0, 0.0
    r = a0 * step * step + a1 * step + a2
    b, a = [step * step / r], [1.0, -(a1 * step + 2 * a2) / r, a2 / r]
    seat = u[0]
    zi = lfiltic(b, a, [seat, seat], [u[0], u[0]])
    out, _ = lfilter(b, a, u, zi=zi)
    if delay > 0:
        out = np.concatenate((np.full(delay, seat), out[:-delay]))
    return out


def main():
    step, forms, y, u = read(sys.argv[1])
    # A plain start: unit gains, time constants of ten and three steps, the output's mean.
    x0 = [float(np.mean(y))]
    lower = [-np.inf]
    for kind, _ in forms:
        x0.append(1.0)
        lower.append(-np.inf)
        if kind in ("first", "second"):
            x0.append(10.0 * step)
            lower.append(0.05 * step)
        if kind == "second":
            x0.append(3.0 * step)
            lower.append(0.05 * step)

    def residual(x):
        pred = np.full(y.shape, x[0])
        q = 1
        for i, (kind, delay) in enumerate(forms):
            gain = x[q]
            t1 = x[q + 1] if kind != "integrating" else 0.0
            t2 = x[q + 2] if kind == "second" else 0.0
            q += {"first": 2, "second": 3}.get(kind, 1)
            pred += gain * response(kind, t1, t2, step, u[:, i], delay)
        return pred - y

    started = time.process_time()
    fit = least_squares(residual, x0, bounds=(lower, np.inf))
    seconds = time.process_time() - started
    gains, q = [], 1
    for kind, _ in forms:
        gains.append(fit.x[q])
        q += {"first": 2, "second": 3}.get(kind, 1)
    print(seconds, " ".join(repr(g) for g in gains))
    return 0 if fit.success else 1


if __name__ == "__main__":
    sys.exit(main())
