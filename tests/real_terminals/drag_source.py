"""A window that lets one file be dragged from it, as a file manager does.

drag_source.py PATH: offers PATH as text/uri-list (its file:// URI) and as
text/plain (the path itself), and prints each target a drop asks for, so that
the harness can tell a drop that never reached the source from one that did.
"""
import sys
import urllib.parse

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

TITLE = "Drag source"
URI_LIST, PLAIN_TEXT = 0, 1


def main(path):
    uri = "file://" + urllib.parse.quote(path)
    window = Gtk.Window(title=TITLE)
    window.set_default_size(160, 120)
    window.move(1100, 880)
    window.connect("destroy", Gtk.main_quit)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="stage"))
    window.add(area)

    targets = [Gtk.TargetEntry.new("text/uri-list", 0, URI_LIST),
               Gtk.TargetEntry.new("text/plain", 0, PLAIN_TEXT)]
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets,
                         Gdk.DragAction.COPY)

    def give_data(_widget, _context, data, info, _time):
        if info == URI_LIST:
            data.set_uris([uri])
        else:
            data.set_text(path, -1)
        print("served", data.get_target().name(), flush=True)

    area.connect("drag-data-get", give_data)
    window.show_all()
    print("shown", flush=True)
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1])
