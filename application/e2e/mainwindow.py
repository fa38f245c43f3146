"""Where the editor's main window shows what: the regions of its fresh
800 x 600 window (at 0,0, since no window manager places it) and the actions
a person takes there. Positions come from what is on the screen where they
can (the highlighted tree row, the white editor boxes, the indicator's
colour); the fixed regions below are those of the window's first layout
(tree pane a third of the width, forms in the rest).

REQUIRES: the main window is the only window over the region used, and its
settings folder is fresh (so the splitter has its first sizes).
"""

import base64
import time

from xsession import SELECTION, WHITE, StepFailed, greenish, reddish

TREE = (12, 146, 265, 565)         # rows of the object tree
TREE_SPACE = (60, 555)             # a point below the tree's rows
INDICATOR = (236, 92, 268, 118)    # the save-state indicator button
FORM = (276, 64, 788, 565)         # the page of the current tab
FIELD_COLUMN = 580                 # a column through the object forms' editors
CONTENT = (286, 76, 762, 217)      # a letter's text, above its side tabs
SIDE_TAB_X = 368                   # the side tabs of a letter form
SIDE_TAB_Y = {"Translation": 241, "Metadata": 271, "Historical Comment": 301}
COMMENT_EDITOR = (466, 262, 766, 544)  # a letter's annotation comment editor
TRANSLATION_EDITOR = (470, 240, 765, 540)


def class_file_name(name):
    """The file name of an object called name: its UTF-8 bytes in lower-case base32 without padding."""
    return base64.b32encode(name.encode("utf-8")).decode().lower().rstrip("=")


def selected_row(screen):
    """Returns the centre line of the tree's highlighted row, or None."""
    rows = screen.bands(TREE, SELECTION, share=0.6, min_height=8)
    return (rows[0][0] + rows[0][1]) // 2 if len(rows) == 1 else None


def select_in_tree(session, *steps):
    """Focuses the tree, goes to its first row, then takes the steps: a key
    name in angle brackets (<Right>) is pressed, any other text is typed,
    which jumps to the next visible row that starts with it. Returns the
    centre line of the highlighted row."""
    session.click(*TREE_SPACE)
    session.key("Home")
    for step in steps:
        if step.startswith("<") and step.endswith(">"):
            session.key(step[1:-1])
        else:
            # Typed text extends the tree's search for a row while keys come
            # within Qt's keyboard input interval (400 ms), and printable keys
            # such as "plus" count too: let the last search lapse first.
            time.sleep(0.5)
            session.type(step)
    return session.wait_screen(selected_row, "a highlighted row in the tree")


def open_selected(session, row):
    """Double-clicks the tree row at row, which opens its form."""
    session.click(140, row, repeat=2)


def indicator_state(screen):
    """Returns "saved" or "unsaved" by the colour of the indicator's icon, or None."""
    green = screen.count(INDICATOR, greenish)
    red = screen.count(INDICATOR, reddish)
    if green > 20 and red < 5:
        return "saved"
    if red > 20 and green < 5:
        return "unsaved"
    return None


def wait_indicator(session, state):
    session.wait_screen(lambda screen: indicator_state(screen) == state,
                        "the save-state indicator to show %s" % state)


def click_indicator(session):
    session.click((INDICATOR[0] + INDICATOR[2]) // 2, (INDICATOR[1] + INDICATOR[3]) // 2)


def form_fields(screen):
    """Returns the centre lines of the white editor boxes crossing the form's field column, top to bottom."""
    column = (FIELD_COLUMN, FORM[1], FIELD_COLUMN + 1, FORM[3])
    return [(top + bottom) // 2 for top, bottom in screen.bands(column, WHITE, share=1.0, min_height=14)]


def wait_object_form(session, fields=2):
    """Waits until an object form shows at least fields editors; returns their centre lines."""
    return session.wait_screen(lambda screen: (lambda found: found if len(found) >= fields else None)(
        form_fields(screen)), "an object form with its editors")


def replace_field(session, row, text):
    """Clicks the editor at row of the form and replaces its text by text."""
    session.click(FIELD_COLUMN, row)
    session.key("ctrl+a")
    session.type(text)


def content_shown(screen):
    x0, y0, x1, y1 = CONTENT
    return screen.count((x0, y0, x1, y0 + 40), WHITE) > 0.5 * (x1 - x0) * 40


def wait_letter_form(session):
    session.wait_screen(content_shown, "a letter form with its text")


def open_side_tab(session, name):
    session.click(SIDE_TAB_X, SIDE_TAB_Y[name])


def dark(rgb):
    return sum(rgb) < 300


def text_lines(screen, box):
    """Returns the (top, bottom) of each line of text in box."""
    return screen.bands(box, dark, share=0.0001, min_height=3)


def words_of_line(screen, box, line):
    """Returns the (left, right) of each word on the text line (top, bottom) in box: runs of
    columns with any ink (antialiasing included), split where at least 4 columns in a row have
    none; letters of a word stand at most 2 columns apart, words 5 or more."""
    top, bottom = line
    inked = [any(sum(screen.pixel(x, y)) < 740 for y in range(top, bottom)) for x in range(box[0], box[2])]
    words, start, gap = [], None, 0
    for offset, ink in enumerate(inked + [False] * 4):
        x = box[0] + offset
        if ink:
            if start is None:
                start = x
            gap = 0
            end = x + 1
        elif start is not None:
            gap += 1
            if gap >= 4:
                words.append((start, end))
                start, gap = None, 0
    return words


def red_in_content(screen):
    return screen.count(CONTENT, reddish)


def expect(condition, message):
    if not condition:
        raise StepFailed(message)
