"""Office documents clicked on a loopback site and previewed in place, for the
end-to-end test of previews and the benchmark that times them.

    with LoopbackSite(port, pages=preview_driver.pages()) as site:
        ... start the program with TMPDIR=<a folder of its own> ...
        preview_driver.click_document(window, "report.docx")
        preview_driver.wait_for_preview_on_screen(window)

The start page and every results page list the documents, one full-width row
each, so that a search brings the list back after a preview.
"""

import subprocess
from pathlib import Path

import program_driver as driver

FIXTURES = Path(__file__).resolve().parent.parent / "fixtures" / "documents"

# name, the phrase its preview reads (None: it cannot be read)
DOCUMENTS = [
    ("report.docx", "Orchard harvest figures for the Word preview."),
    ("recipes.rtf", "Marmalade recipes in rich text."),
    ("tides.xlsx", "Tide table"),
    ("slide.pptx", "Lighthouse keepers slide"),
    ("cut-short.docx", None),
]

# A long text document, many seconds of work for LibreOffice: a conversion
# still running when the test ends it. Listed after the others.
LONG = "long.rtf"


def long_rtf(paragraphs=60000):
    body = "".join(f"Paragraph {i} of a long document, which takes LibreOffice a while to lay out.\\par\n"
                   for i in range(paragraphs))
    return ("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\n" + body + "}\n").encode()


# The rows of the list page.
ROWS = [name for name, _ in DOCUMENTS] + [LONG]

CONTENT_TYPES = {
    ".docx": "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    ".xlsx": "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    ".pptx": "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    # Sent as many servers send it: only the name tells what it is.
    ".rtf": "application/octet-stream",
}


def links_page():
    rows = "".join(
        f'<a href="/docs/{name}" style="display:block;height:calc(100vh / {len(ROWS)});'
        f'background:{"#cde" if i % 2 else "#edc"}">{name}</a>'
        for i, name in enumerate(ROWS))
    return f"<!doctype html><title>Documents</title><body style=\"margin:0\">{rows}</body>"


def pages():
    """LoopbackSite pages: the list as the start and results pages, and the
    documents under /docs/, each with its Content-Type."""
    page = ("text/html; charset=utf-8", links_page().encode())
    served = {"/search/quillora.html": page, "/search/quilloraresult.html": page}
    for name, _ in DOCUMENTS:
        served[f"/docs/{name}"] = (CONTENT_TYPES[Path(name).suffix], (FIXTURES / name).read_bytes())
    served[f"/docs/{LONG}"] = (CONTENT_TYPES[".rtf"], long_rtf())
    return served


def _column(x, y, height):
    """(r, g, b) of each screen pixel of a column, top down, 0-255."""
    out = driver.run("import", "-window", "root", "-crop", f"1x{height}+{x}+{y}", "-depth", "8", "rgb:-")
    return [tuple(out[i:i + 3]) for i in range(0, len(out) - 2, 3)]


def _row(x, y, width):
    """(r, g, b) of each screen pixel of a row, left to right, 0-255."""
    out = driver.run("import", "-window", "root", "-crop", f"{width}x1+{x}+{y}", "-depth", "8", "rgb:-")
    return [tuple(out[i:i + 3]) for i in range(0, len(out) - 2, 3)]


def _pixel(x, y):
    return _column(x, y, 1)[0]


def _lightness(rgb):
    return (max(rgb) + min(rgb)) / 2


def page_area(window):
    """(x, y, width, height) of the part of the window where the page is shown,
    roughly: below the controls, above a downloads strip."""
    x, y, width, height = driver.window_area(window)
    top = y + 250
    return x + 20, top, width - 40, height - 250 - 80


def click_document(window, name):
    """Clicks the document's row on the list page."""
    index = ROWS.index(name)
    x, top, width, height = page_area(window)
    # The rows fill the page's height from its top, which is a little above
    # page_area's; aim at the middle of the row.
    _, wy, _, wh = driver.window_area(window)
    view_top = wy + 200
    view_height = wh - 200 - 20
    row = view_height / len(ROWS)
    driver.click_at(x + width // 4, int(view_top + row * index + row / 2))


# The grey of the viewer's desk, around and between the sheets of a document.
DESK = (0x52, 0x56, 0x59)


def _is_desk(rgb):
    return all(abs(c - d) <= 6 for c, d in zip(rgb, DESK))


def _dark_and_white(x, y, width, height):
    """Of the screen's pixels in the area: the fraction darker than a quarter
    of white (text; the viewers' grey desks are lighter), and the fraction
    nearly white (paper). One picture, both counted by ImageMagick."""
    grey = driver.run("import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "-depth", "8", "gray:-")
    out = subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "gray:-",
                          "(", "+clone", "-threshold", "24%", "-format", "%[fx:1-mean] ", "-write", "info:", "+delete", ")",
                          "-threshold", "94%", "-format", "%[fx:mean]", "info:"],
                         input=grey, capture_output=True, check=True).stdout.split()
    return float(out[0]), float(out[1])


def sheet_drawn(x, y, width, height):
    """A page drawn in the area: white paper with its dark text on it."""
    dark, white = _dark_and_white(x, y, width, height)
    return white > 0.25 and dark > 0.0002


def preview_on_screen(window):
    """The program's viewer shows a page: a white sheet, as wide as the page
    area, on the viewer's grey desk, which shows at its sides, and the
    sheet's text drawn on it."""
    x, top, width, height = page_area(window)
    row = _row(x - 20, top + height // 2, width + 40)
    desk = sum(1 for p in row if _is_desk(p))
    sheet = sum(1 for p in row if _lightness(p) > 240)
    return desk >= 8 and sheet > width // 2 and sheet_drawn(x, top - 50, width, height // 2)


def wait_for_preview_on_screen(window, timeout=driver.WAIT * 2, screenshot=None):
    """`screenshot`: where to save the screen if it does not come."""
    try:
        driver.wait_until("the preview on the screen", lambda: preview_on_screen(window), timeout, interval=0.05)
    except driver.Failure:
        if screenshot:
            driver.screenshot(screenshot)
        raise


def links_on_screen(window):
    x, top, width, height = page_area(window)
    return _lightness(_pixel(x + 40, top + height * 3 // 4)) > 150


def converted_pdfs(tmpdir):
    """The PDFs the program's converter has made so far, newest last."""
    return sorted(Path(tmpdir).glob("quillora-preview-*/done/*.pdf"), key=lambda p: p.stat().st_mtime)


def pdf_text(path):
    return " ".join(driver.run("pdftotext", str(path), "-").decode(errors="replace").split())


HELPER = b"/tmp/bin/quillora-preview-helper\0"


def converter_helpers(program):
    """The converter's helper processes (LibreOffice, kept warm) the program
    runs, by process id: the ones started as the helper inside the sandbox."""
    helpers = []
    for pid in program.processes():
        try:
            if Path(f"/proc/{pid}/cmdline").read_bytes().startswith(HELPER):
                helpers.append(pid)
        except OSError:
            pass
    return helpers


def converter_inbox(tmpdir):
    """When the converter's inbox last changed: it takes each document in,
    and empties itself once that document is done or failed."""
    inboxes = list(Path(tmpdir).glob("quillora-preview-*/in"))
    return max((inbox.stat().st_mtime_ns for inbox in inboxes), default=None)


def conversion_done_since(tmpdir, mark):
    """A document was taken in after `mark` (converter_inbox() before it was
    clicked), and the converter is done with it."""
    return converter_inbox(tmpdir) != mark and not converting(tmpdir)


def converting(tmpdir):
    """A document has been handed to the converter and is not done."""
    return any(Path(tmpdir).glob("quillora-preview-*/in/document.*"))
