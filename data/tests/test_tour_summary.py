#!/usr/bin/env python3
"""scripts/tour-summary.sh on small transcripts of a tour: the counts of
commands and expectations against the script's, the readout after each
move, and the last line that says whether the tour passed.

usage: test_tour_summary.py --summary P
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

ARGS = None
SCRIPT = """# a tour
open map.pdf
move 100.5 100.5
show windows
expect "15 02.049 E"
move 20 20
expect "page 20 20"
"""
TRANSCRIPT = """plug-ins loaded: PDFS:AddRovUder
> open map.pdf
  view 1: map.pdf, 1 page
> move 100.5 100.5
  device 201 399, page 100.5 100.5: not handled
> show windows
  windows:
  window "" at 578,575 size 202x21
    label "MGRS:"
    label "33U WP 02512 95012"
  window "" at 260,575 size 314x21
    label "Lon:"
    label "15 02.049 E"
> expect "15 02.049 E"
> move 20 20
  device 20 280, page 20 20: not handled
> expect "page 20 20"
"""


class TourSummary(unittest.TestCase):
    def summary(self, transcript, status):
        with tempfile.TemporaryDirectory(prefix="tour-summary-") as folder:
            paths = []
            for name, text in (("tour.hostrun", SCRIPT), ("transcript.txt", transcript)):
                paths.append(os.path.join(folder, name))
                with open(paths[-1], "w", encoding="utf-8") as file:
                    file.write(text)
            run = subprocess.run([ARGS.summary, paths[1], paths[0], str(status)], capture_output=True, text=True)
        return run.returncode, run.stdout.replace(paths[1], "TRANSCRIPT")

    def test_a_tour_that_passed(self):
        status, out = self.summary(TRANSCRIPT, 0)
        self.assertEqual(status, 0, out)
        self.assertEqual(out, "Tour: 6 of 6 commands run, 2 of 2 expectations met\n"
                              "Readout of the displays at each tour point:\n"
                              "  page 100.5 100.5         MGRS: 33U WP 02512 95012   Lon: 15 02.049 E\n"
                              "tour passed (transcript: TRANSCRIPT)\n")

    def test_readouts_while_the_geotool_holds_a_pinned_point_are_marked_frozen(self):
        pinned = TRANSCRIPT.replace("> move 20 20\n", "> click 100.5 100.5\n  cursor 1080\n"
                                    "> move 290.5 200.5\n  device 581 199, page 290.5 200.5: handled\n"
                                    "> show windows\n    label \"Lon:\"\n    label \"15 02.049 E\"\n"
                                    "> click 290.5 200.5\n  cursor 1072\n"
                                    "> move 200.5 150.5\n  device 401 299, page 200.5 150.5: handled\n"
                                    "> show windows\n    label \"Lon:\"\n    label \"15 04.089 E\"\n"
                                    "> move 20 20\n")
        status, out = self.summary(pinned, 0)
        self.assertEqual(out.splitlines()[2:5], [
            "  page 100.5 100.5         MGRS: 33U WP 02512 95012   Lon: 15 02.049 E",
            "  page 290.5 200.5         Lon: 15 02.049 E   (frozen)",
            "  page 200.5 150.5         Lon: 15 04.089 E"], out)

    def test_only_the_displays_labels_make_a_readout(self):
        # The locate and measure windows listed between the displays, and
        # after them, as the tour lists them once those windows are open.
        tools = TRANSCRIPT.replace(
            '  window "" at 260,575', '  window "Locate map.pdf" at 40,40 size 250x120\n'
            '    label "WGS 84 / UTM zone 33N"\n    label "E:"\n    field "505012.50 m"\n'
            '    label "N:"\n    field "5396262.50 m"\n    button "GO"\n  window "" at 260,575').replace(
            '    label "15 02.049 E"\n', '    label "15 02.049 E"\n  window "Measure Length" at 40,200 size 200x300\n'
            '    label "Length"\n    field "5590.17 m"\n    label "Azimuth"\n    field "63\u00b0"\n', 1)
        status, out = self.summary(tools, 0)
        self.assertEqual(status, 0, out)
        self.assertEqual(out.splitlines()[2],
                         "  page 100.5 100.5         MGRS: 33U WP 02512 95012   Lon: 15 02.049 E", out)

    def test_a_listing_after_another_command_is_no_readout_of_the_move(self):
        # A 3-D move between the move and the listing: the listing reads the
        # 3-D point, not the move's.
        later = TRANSCRIPT.replace("> move 20 20\n", "> move 20 20\n  device 20 280, page 20 20: not handled\n"
                                   "> move-3d 200 150 id 250 200 0\n  3-D device 200 150\n"
                                   "> show windows\n  window \"\" at 1,1 size 2x2\n    label \"Bearing:\"\n"
                                   "    label \"56.26\u00b0\"\n")
        status, out = self.summary(later, 0)
        self.assertEqual(out.splitlines()[1:4], [
            "Readout of the displays at each tour point:",
            "  page 100.5 100.5         MGRS: 33U WP 02512 95012   Lon: 15 02.049 E",
            "tour passed (transcript: TRANSCRIPT)"], out)

    def test_a_tour_that_failed(self):
        cases = [
            ("an expectation not met", TRANSCRIPT.replace('> expect "page 20 20"\n', '> expect "page 20 20"\n'
                                                          "line 7: expected output not found: page 20 20\n"), 1,
             "1 of 2 expectations met"),
            ("a crash before the end", TRANSCRIPT.split("> move 20 20")[0], 139, "4 of 6 commands run"),
            ("a failing status alone", TRANSCRIPT, 1, "2 of 2 expectations met"),
        ]
        for name, transcript, exit_status, counts in cases:
            status, out = self.summary(transcript, exit_status)
            self.assertEqual(status, 1, name + ": " + out)
            self.assertIn(counts, out.splitlines()[0], name)
            self.assertEqual(out.splitlines()[-1], f"tour FAILED (exit status {exit_status}; see TRANSCRIPT)", name)
        self.assertIn("  line 7: expected output not found: page 20 20\n", self.summary(cases[0][1], 1)[1])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--summary", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
