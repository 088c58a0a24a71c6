"""The benchmarks' options checked as the program's own are: a value that is not wholly a
number of its kind, is out of its range, or asks for what the driver cannot make is one line
naming the option and the value, and exit code 2, before anything is measured."""

import subprocess
import unittest
from pathlib import Path

from driver import BINARY, SOURCE

BENCH = Path(BINARY).parent / "bench"

# (program, arguments, what the one line names)
CASES = [
    ("show_bench", ["--frames", "5abc"], "--frames: 5abc"),
    ("show_bench", ["--frames", "0"], "--frames: 0"),
    ("show_bench", ["--from", "nan"], "--from: nan"),
    ("show_bench", ["--step", "0"], "--step: 0"),
    ("show_bench", ["--points", "1e3"], "--points: 1e3"),
    ("show_bench", ["--capture", "1e9"], "--capture: 1e9"),
    ("show_bench", ["--samples", "1000"], "--samples: 1000"),
    ("show_bench", ["--size", "20000x20000"], "--size: 20000x20000"),
    ("show_bench", ["--size", "64x"], "--size: 64x"),
    ("show_bench", ["--against", "/etc"], "--against: /etc"),
    ("scale_bench", ["--copies", "100000"], "--copies: 100000"),
    ("scale_bench", ["--copies", "1e9"], "--copies: 1e9"),
    ("scale_bench", ["--frames", "010x"], "--frames: 010x"),
    ("scale_bench", ["--view", "far"], "--view: far"),
    # Within the bounds of the option, beyond what the software driver makes.
    ("show_bench", ["--samples", "64", "--frames", "1"], "--samples: 64"),
    ("scale_bench", ["--samples", "64", "--frames", "1"], "--samples: 64"),
]


class BenchmarkOptions(unittest.TestCase):
    def test_every_bad_value_is_one_line_and_exit_code_2(self):
        for program, arguments, named in CASES:
            with self.subTest(program=program, arguments=arguments):
                done = subprocess.run([str(BENCH / program), *arguments], cwd=SOURCE, capture_output=True, text=True,
                                      timeout=300)
                self.assertEqual(done.returncode, 2, done.stderr[-500:])
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(named, lines[0])
                self.assertTrue(lines[0].startswith(program + ": bad value for "), lines[0])


if __name__ == "__main__":
    unittest.main()
