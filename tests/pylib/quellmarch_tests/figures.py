"""What the benchmarks print: their goals, figures with their spread, and the machine's load beside them."""

import os
import statistics

FRAME_SHARE_GOAL = 0.90  # the game's frame rate against its bare loop's
KEY_GOAL_MS = 2.0        # key to screen, p50, above the floor it is set against
# llvmpipe's rasterizer threads would otherwise share the two cores with the game and the probe.
LLVMPIPE = {"LP_NUM_THREADS": "1"}


def spread(values, form="{:.0f}"):
    """'median M (min A, max B; N runs)', each value written in form."""
    low, middle, high = (form.format(value) for value in (min(values), statistics.median(values), max(values)))
    return f"median {middle} (min {low}, max {high}; {len(values)} runs)"


def goal(text, met):
    return f"{text}: {'met' if met else 'MISSED'}"


def load_average():
    return f"{os.getloadavg()[0]:.1f}"


def goal_lines(game_rate, bare_rate, share, game_keys, floor_keys, p50_gap):
    """The two goals, each met or MISSED: the game's frame rate, as the median of the rounds' shares of the
    bare loop's, and its key to screen p50 above the floor's, medians against medians."""
    return [
        goal(f"{game_rate} >= {100 * FRAME_SHARE_GOAL:.0f} % of {bare_rate} "
             f"(median of the rounds: {100 * share:.1f} %)", share >= FRAME_SHARE_GOAL),
        goal(f"key to screen p50 {game_keys} <= {floor_keys} + {KEY_GOAL_MS:.0f} ms "
             f"(medians: {p50_gap:+.2f} ms)", p50_gap <= KEY_GOAL_MS),
    ]
