# SPDX-License-Identifier: GPL-3.0-or-later
"""Word moves in a line too long to lay out whole (held on screen in pieces of
2000 characters): Ctrl+Right, Ctrl+Left and Ctrl+Delete in the real program
treat a 4500-letter word as the one word it is; the stored note says where
the cursor went."""
import unittest

from harness import Desktop, Scrivlet, seed_store, wait_for

WORD = "".join(chr(ord("a") + i % 26) for i in range(4500))
NOTE = "start " + WORD + " next word"


class WordMovesTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def test_word_moves_cross_the_pieces(self):
        seed_store(self.desktop, {"note": ("text", NOTE)})
        app = Scrivlet(self.desktop)
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        # From the note's start: over "start", then over the long word.
        self.desktop.key("ctrl+Home", "ctrl+Right", "ctrl+Right")
        self.desktop.type("!")
        self.desktop.key("Escape")
        app.wait_stored({"note": "start " + WORD + " !next word"})

        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        # From the end back over "word", "next", "!" and the long word, which
        # then goes as one word with its space.
        self.desktop.key("ctrl+End", "ctrl+Left", "ctrl+Left", "ctrl+Left", "ctrl+Left",
                         "ctrl+Delete")
        self.desktop.key("Escape")
        app.wait_stored({"note": "start !next word"})


if __name__ == "__main__":
    unittest.main()
