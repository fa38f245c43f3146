"""The end-to-end scenarios: each drives the real editor the way a scholar
would and checks the outcome in the edition's files and on the screen.

Each scenario gets an opened Session (a private X server and a private copy
of the sample edition) and starts the program itself; it ends the program by
closing its window, so that the program's own exit is checked too.
"""

import os

import mainwindow as mw
from mainwindow import expect
from xsession import MAIN_TITLE

SEARCH_COLUMN = 500  # a column through the search window's text field and result table


def read(path):
    with open(path, encoding="utf-8", newline="") as file:
        return file.read()


def person_file(session, name):
    return os.path.join(session.edition, "person", mw.class_file_name(name))


def close_main_window(session, main):
    with session.step("close the main window"):
        session.close_window(main)
        session.wait_program_exit()


def person_name(session):
    """Open a person from the tree, type into the Name field, click the
    save-state indicator: the person's file holds exactly the new line."""
    path = person_file(session, "Heinrich Öttinger")
    before = read(path)
    expected = before.replace("name [en]:\n\tHeinrich Öttinger\n", "name [en]:\n\tHeinrich Oettinger\n", 1)
    expect(expected != before, "the sample's person file is not as this scenario expects")

    with session.step("start the program on the edition copy"):
        main = session.start_program()
        mw.wait_indicator(session, "saved")
        session.screenshot("started")
    with session.step("open Heinrich Öttinger from the tree"):
        row = mw.select_in_tree(session, "<plus>", "Heinrich")
        mw.open_selected(session, row)
        fields = mw.wait_object_form(session)
        session.screenshot("person-form")
    with session.step("type a new name into the Name field"):
        mw.replace_field(session, fields[1], "Heinrich Oettinger")
        mw.wait_indicator(session, "unsaved")
        expect(read(path) == before, "the file changed before it was saved")
        session.screenshot("name-typed")
    with session.step("click the save-state indicator"):
        mw.click_indicator(session)
        session.wait_file(path, expected)
        mw.wait_indicator(session, "saved")
        session.screenshot("saved")
    close_main_window(session, main)
    with session.step("check the file after the program ended"):
        session.wait_file(path, expected, timeout=1)


def letter_annotation(session):
    """Open a letter, select two words of its text, add a historical comment
    through the context menu, type its comment, save: the letter's annotation
    file holds the new record and comment; after a restart the annotation is
    there."""
    path = os.path.join(session.edition, "letter", "1", "1", "hist-comment")
    expect(read(path) == "", "the sample's first letter should have no historical comments")
    expected = "@p2w1-p2w2:\n\t[en]\n\t\tFlood of words.\n"

    def open_letter():
        row = mw.select_in_tree(session, "Texts", "<plus>", "<Down>", "<plus>", "<Down>")
        mw.open_selected(session, row)
        mw.wait_letter_form(session)
        mw.open_side_tab(session, "Historical Comment")

    with session.step("start the program"):
        main = session.start_program()
    with session.step("open Liber I, Epistula 1 and its Historical Comment tab"):
        open_letter()
        session.screenshot("letter-form")
        expect(mw.red_in_content(session.grab()) == 0, "the letter shows annotations before any was added")
    with session.step("select the first two words of the second paragraph"):
        screen = session.grab()
        lines = mw.text_lines(screen, mw.CONTENT)
        expect(len(lines) >= 3, "the letter's text shows %d lines" % len(lines))
        words = mw.words_of_line(screen, mw.CONTENT, lines[1])
        expect(len(words) >= 3, "the second paragraph shows %d words" % len(words))
        row = (lines[1][0] + lines[1][1]) // 2
        session.drag((words[0][0] + 1, row), ((words[1][0] + words[1][1]) // 2, row))
        session.screenshot("words-selected")
    with session.step("add a historical comment through the context menu"):
        session.click(words[0][0] + 10, row, button=3)
        session.wait_popup()
        session.screenshot("annotation-menu")
        session.key("Up", "Up", "Return")  # the last two entries: Add Annotation, Change Annotation
        session.wait_screen(mw.red_in_content, "the new annotation to be painted in the letter text")
        mw.wait_indicator(session, "unsaved")
    with session.step("type the comment and save"):
        editor = mw.COMMENT_EDITOR
        session.click((editor[0] + editor[2]) // 2, (editor[1] + editor[3]) // 2)
        session.type("Flood of words.")
        session.screenshot("comment-typed")
        mw.click_indicator(session)
        session.wait_file(path, expected)
        mw.wait_indicator(session, "saved")
        session.screenshot("saved")
    close_main_window(session, main)
    with session.step("restart the program and open the letter again"):
        main = session.start_program()
        open_letter()
    with session.step("see the annotation and its comment after the restart"):
        session.wait_screen(mw.red_in_content, "the saved annotation to be painted in the letter text")
        editor = mw.COMMENT_EDITOR
        session.wait_screen(lambda screen: screen.count((editor[0] + 4, editor[1] + 4, editor[2] - 4,
                                                         editor[1] + 24), mw.dark) > 20,
                            "the comment text in the comment editor")
        session.screenshot("after-restart")
    close_main_window(session, main)
    with session.step("check the annotation file after the second run"):
        session.wait_file(path, expected, timeout=1)


def location_lifecycle(session):
    """Add a location through the tree's context menu, rename it, delete it:
    the files appear, move and vanish."""
    places = os.path.join(session.edition, "location", "place")
    added = os.path.join(places, mw.class_file_name("Nordhafen"))
    renamed = os.path.join(places, mw.class_file_name("Suedhafen"))
    others = sorted(os.listdir(places))

    with session.step("start the program"):
        main = session.start_program()
    with session.step("add the place Nordhafen through the Places group's menu"):
        row = mw.select_in_tree(session, "Locations", "<plus>", "<Down>")
        session.click(140, row, button=3)
        session.wait_popup()
        session.screenshot("group-menu")
        session.key("Down", "Return")
        dialog = session.wait_window("Add Place")
        session.focus(dialog)
        session.type("Nordhafen")
        session.screenshot("add-dialog")
        session.key("Return")
        session.wait_window_gone("Add Place")
        session.wait_exists(added)
        expect(sorted(os.listdir(places)) == sorted(others + [os.path.basename(added)]),
               "the places folder holds %s" % sorted(os.listdir(places)))
    with session.step("rename it to Suedhafen through its own menu"):
        row = mw.select_in_tree(session, "Locations", "<plus>", "<Down>", "<plus>", "Nordhafen")
        session.screenshot("added")
        session.click(140, row, button=3)
        session.wait_popup()
        session.key("Down", "Return")
        dialog = session.wait_window("Rename Place")
        session.focus(dialog)
        session.key("ctrl+a")
        session.type("Suedhafen")
        session.screenshot("rename-dialog")
        session.key("Return")
        session.wait_window_gone("Rename Place")
        session.wait_exists(renamed)
        session.wait_exists(added, exists=False)
        session.screenshot("renamed")
    with session.step("delete it through its menu"):
        row = mw.select_in_tree(session, "Locations", "<plus>", "<Down>", "<plus>", "Suedhafen")
        session.click(140, row, button=3)
        session.wait_popup()
        session.key("Down", "Down", "Return")
        box = session.wait_window("Delete Place")
        session.focus(box)
        session.screenshot("delete-question")
        session.key("shift+Tab", "space")  # from Cancel, the default, to OK
        session.wait_window_gone("Delete Place")
        session.wait_exists(renamed, exists=False)
        expect(sorted(os.listdir(places)) == others, "the places folder holds %s" % sorted(os.listdir(places)))
        session.screenshot("deleted")
    close_main_window(session, main)


def search_hit(session):
    """Search for a word of a letter's German text and double-click the hit:
    the letter's form opens in the hit's language, though the language
    chosen in the main window is English. The word, "gerettet", stands in the
    German translation and summary of Liber I, Epistula 3 and nowhere else
    that is searched; a word typed at the end of the opened form's
    translation lands in the German translation."""
    path = os.path.join(session.edition, "letter", "1", "3", "translation")
    before = read(path)
    expect(before.endswith("\n") and before.index("[de]:") > before.index("[en]:"),
           "the sample's translation file is not as this scenario expects")
    expected = before[:-1] + " E2E\n"

    with session.step("start the program"):
        main = session.start_program()
    with session.step("open the search window from the Tools menu"):
        session.focus(main)
        session.key("alt+t")
        session.wait_popup()
        session.screenshot("tools-menu")
        session.key("Down", "Return")  # Converter is highlighted; Search... follows
        search = session.wait_window("Quodex - Search")
    with session.step("search for gerettet"):
        boxes = session.wait_screen(lambda screen: (lambda found: found if len(found) >= 2 else None)(
            screen.bands((SEARCH_COLUMN, 0, SEARCH_COLUMN + 1, 470), mw.WHITE, share=1.0, min_height=14)),
            "the search field and the result table")
        field, table = boxes[0], boxes[-1]
        session.click(SEARCH_COLUMN, (field[0] + field[1]) // 2)
        session.type("gerettet")
        session.key("Return")
        table_box = (14, table[0] + 2, 990, table[1] - 2)
        lines = session.wait_screen(lambda screen: (lambda found: found if len(found) >= 2 else None)(
            mw.text_lines(screen, table_box)), "a result row below the table's header")
        session.screenshot("search-results")
        expect(len(lines) == 2, "the search lists %d rows, not one" % (len(lines) - 1))
    with session.step("double-click the hit and close the search window"):
        session.click(120, (lines[1][0] + lines[1][1]) // 2, repeat=2)
        session.close_window(search)
        session.wait_window_gone("Quodex - Search")
        mw.wait_letter_form(session)
        session.screenshot("letter-form")
    with session.step("type at the end of the form's translation and save"):
        editor = mw.TRANSLATION_EDITOR
        session.click((editor[0] + editor[2]) // 2, (editor[1] + editor[3]) // 2)
        session.key("ctrl+End")
        session.type(" E2E")
        mw.wait_indicator(session, "unsaved")
        mw.click_indicator(session)
        session.wait_file(path, expected)
        mw.wait_indicator(session, "saved")
        session.screenshot("saved")
    close_main_window(session, main)


def close_unsaved(session):
    """Close the window with an unsaved edit: it is saved. With the object's
    file blocked, the user is asked and Cancel keeps the edit."""
    path = person_file(session, "Friedrich von Rühlbach")
    before = read(path)

    def open_person():
        row = mw.select_in_tree(session, "<plus>", "Friedrich")
        mw.open_selected(session, row)
        return mw.wait_object_form(session)

    with session.step("start the program and open Friedrich von Rühlbach"):
        main = session.start_program()
        fields = open_person()
    with session.step("type an alias and leave it unsaved"):
        mw.replace_field(session, fields[0], "Fritz")
        mw.wait_indicator(session, "unsaved")
        session.screenshot("alias-typed")
        expect(read(path) == before, "the file changed before the window closed")
    with session.step("close the window: the edit is saved"):
        session.close_window(main)
        session.wait_program_exit()
        first = read(path)
        expect("alias [en]:\n\tFritz\n" in first and first.replace("alias [en]:\n\tFritz\n", "", 1) == before,
               "the person's file after closing:\n%s" % first)
    with session.step("start again and change the alias"):
        main = session.start_program()
        fields = open_person()
        mw.replace_field(session, fields[0], "Fritz R")
        mw.wait_indicator(session, "unsaved")
    with session.step("block the person's file and close the window"):
        os.rename(path, path + ".aside")
        os.mkdir(path)  # a folder in its place: no one, not even root, can replace it by a file
        session.close_window(main)
        question = session.wait_window("Quodex - Warning")
        session.screenshot("asked")
    with session.step("answer Cancel: the window and the edit stay"):
        session.focus(question)
        session.key("Escape")
        session.wait_window_gone("Quodex - Warning")
        expect(session.find_windows(MAIN_TITLE), "the main window is gone after Cancel")
        mw.wait_indicator(session, "unsaved")
        session.screenshot("kept")
    with session.step("unblock the file and save with the indicator"):
        os.rmdir(path)
        os.rename(path + ".aside", path)  # as it was: a file removed for good would be asked about
        mw.click_indicator(session)
        session.wait_file(path, first.replace("\tFritz\n", "\tFritz R\n", 1))
        mw.wait_indicator(session, "saved")
        session.screenshot("saved")
    close_main_window(session, main)


def changed_on_disk(session):
    """Another program rewrites a person's file while its form holds an
    edit: saving asks; Cancel keeps their bytes and the edit, Overwrite
    writes the edit."""
    path = person_file(session, "Heinrich Öttinger")
    theirs = "name [en]:\n\tHeinrich Öttinger (from elsewhere)\n"

    with session.step("start the program and type a new name for Heinrich Öttinger"):
        main = session.start_program()
        row = mw.select_in_tree(session, "<plus>", "Heinrich")
        mw.open_selected(session, row)
        fields = mw.wait_object_form(session)
        mw.replace_field(session, fields[1], "Heinrich Oettinger")
        mw.wait_indicator(session, "unsaved")
    with session.step("another program rewrites the file; save: the user is asked"):
        with open(path, "w", encoding="utf-8", newline="") as file:
            file.write(theirs)
        mw.click_indicator(session)
        question = session.wait_window("Quodex - Warning")
        session.screenshot("asked")
    with session.step("answer Cancel: their bytes and the edit stay"):
        session.focus(question)
        session.key("Escape")
        session.wait_window_gone("Quodex - Warning")
        mw.wait_indicator(session, "unsaved")
        expect(read(path) == theirs, "Cancel overwrote the other program's file")
        session.screenshot("kept")
    with session.step("save again and answer Overwrite: the edit is written"):
        mw.click_indicator(session)
        question = session.wait_window("Quodex - Warning")
        session.focus(question)
        session.key("alt+o")
        session.wait_window_gone("Quodex - Warning")
        mw.wait_indicator(session, "saved")
        written = read(path)
        expect("\tHeinrich Oettinger\n" in written, "the file after Overwrite:\n%s" % written)
        session.screenshot("overwritten")
    close_main_window(session, main)


SCENARIOS = {
    "changed_on_disk": changed_on_disk,
    "person_name": person_name,
    "letter_annotation": letter_annotation,
    "location_lifecycle": location_lifecycle,
    "search_hit": search_hit,
    "close_unsaved": close_unsaved,
}
