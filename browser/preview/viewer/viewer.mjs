// The program's own viewer of a PDF document: PDF.js draws each page as it
// scrolls into view, with its text, so that the text can be read by a screen
// reader, selected, copied and found. The document's bytes are parsed only
// here, in the page's renderer and its worker; none of the document's own
// scripts run.
//
// The program speaks to the viewer by calling window.quilloraViewer; the
// viewer answers on the console, each line starting with the mark the
// program gave it, which nothing in the document can know.

import * as pdfjsLib from "./pdf.min.mjs";

const config = JSON.parse(document.getElementById("quillora-document").textContent);
const container = document.getElementById("viewerContainer");
const messageBox = document.getElementById("message");
const log = console.log.bind(console);
const say = (what, data = {}) => log(`${config.mark} ${what} ${JSON.stringify(data)}`);

// The engine's Chromium reads streams only through a reader; PDF.js reads
// the text of a page with for-await, to find in it.
if (typeof ReadableStream !== "undefined" && !ReadableStream.prototype[Symbol.asyncIterator]) {
    ReadableStream.prototype[Symbol.asyncIterator] = async function* () {
        const reader = this.getReader();
        try {
            for (;;) {
                const { done, value } = await reader.read();
                if (done)
                    return;
                yield value;
            }
        } finally {
            reader.releaseLock();
        }
    };
}

globalThis.pdfjsLib = pdfjsLib;
pdfjsLib.GlobalWorkerOptions.workerSrc = "/.viewer/pdf.worker.min.mjs";

// ---- Opening the document, while the viewer's own parts load: the worker
// starts and reads it meanwhile. A viewer loaded ahead, before its document
// exists, has its worker started and waits to be handed the document.

let answerPassword = null;
let gaveUp = false;
let loading = null;
const worker = new pdfjsLib.PDFWorker();
function open() {
    loading = pdfjsLib.getDocument({
        url: "/.document",
        worker,
        cMapUrl: "/.viewer/cmaps/",
        cMapPacked: true,
        standardFontDataUrl: "/.viewer/standard_fonts/",
        isEvalSupported: false,
        enableXfa: false,
        disableAutoFetch: false,
        stopAtErrors: false,
    });
    loading.onPassword = (update, reason) => {
        answerPassword = update;
        say("password", { wrong: reason === pdfjsLib.PasswordResponses.INCORRECT_PASSWORD });
    };
    return loading.promise;
}
const opened = config.waiting ? null : open();

const { EventBus, PDFViewer, PDFLinkService, PDFFindController, LinkTarget } = await import("./pdf_viewer.mjs");
const eventBus = new EventBus();
const linkService = new PDFLinkService({ eventBus, externalLinkTarget: LinkTarget.NONE });
const findController = new PDFFindController({ eventBus, linkService });
const viewer = new PDFViewer({
    container,
    eventBus,
    linkService,
    findController,
    // Links are plain links of the page: a press on one is the user's.
    annotationMode: pdfjsLib.AnnotationMode.ENABLE,
    textLayerMode: 1,
});
linkService.setViewer(viewer);

const format = (text, ...values) => values.reduce((t, v, i) => t.replaceAll(`%${i + 1}`, String(v)), text);

function tell(text) {
    messageBox.textContent = text;
    messageBox.hidden = false;
    container.hidden = true;
}

// ---- Finding, and the search's words marked

// The search's words are marked where they stand, without moving away from
// the first page: only the user's own find goes to a match.
let quietMarks = false;
const scrollToMatch = findController.scrollMatchIntoView.bind(findController);
findController.scrollMatchIntoView = (where) => {
    if (!quietMarks)
        scrollToMatch(where);
};

let lastQuery = null;
function find(query, { again = false, previous = false } = {}) {
    if (query === null || query === "" || (Array.isArray(query) && query.length === 0)) {
        lastQuery = null;
        eventBus.dispatch("findbarclose", { source: null });
        say("found", { current: 0, total: 0, query: "" });
        return;
    }
    const same = JSON.stringify(query) === JSON.stringify(lastQuery);
    lastQuery = query;
    eventBus.dispatch("find", {
        source: null,
        type: again && same ? "again" : "",
        query,
        caseSensitive: false,
        entireWord: false,
        highlightAll: true,
        findPrevious: previous,
        matchDiacritics: false,
    });
}

const tellFound = ({ matchesCount, state }) => {
    // Counting goes on page by page; only a finished count is told.
    if (state === 3 || !lastQuery)
        return;
    say("found", { current: matchesCount.current, total: matchesCount.total, query: lastQuery });
};
eventBus._on("updatefindcontrolstate", tellFound);
eventBus._on("updatefindmatchescount", ({ matchesCount }) => {
    if (lastQuery && findController.state && matchesCount.total > 0)
        say("found", { current: matchesCount.current, total: matchesCount.total, query: lastQuery });
});

// ---- Zoom

const zoomSteps = [0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0];
// Each zoom is relative to the width that fits, which is 100 %.
let fitScale = 1;
function zoomTo(factor) {
    viewer.currentScale = fitScale * factor;
    say("zoomed", { percent: Math.round(factor * 100) });
}
function zoom(step) {
    const now = viewer.currentScale / fitScale;
    if (step === 0)
        return zoomTo(1);
    const next = step > 0 ? zoomSteps.find((l) => l > now + 0.005) ?? zoomSteps.at(-1)
                          : [...zoomSteps].reverse().find((l) => l < now - 0.005) ?? zoomSteps[0];
    zoomTo(next);
}
container.addEventListener("wheel", (e) => {
    if (!e.ctrlKey)
        return;
    e.preventDefault();
    zoom(e.deltaY < 0 ? 1 : -1);
}, { passive: false });

// ---- Pages, named for a screen reader

function namePages() {
    const total = viewer.pagesCount;
    for (let i = 0; i < total; ++i) {
        const view = viewer.getPageView(i);
        if (!view || !view.div)
            continue;
        view.div.removeAttribute("data-l10n-id");
        view.div.setAttribute("role", "region");
        view.div.setAttribute("aria-label", format(config.texts.page, i + 1, total));
    }
}
eventBus._on("pagesinit", () => {
    viewer.currentScaleValue = "page-width";
    fitScale = viewer.currentScale;
    namePages();
});
let shown = false;
eventBus._on("pagerendered", (e) => {
    namePages();
    if (!shown) {
        shown = true;
        say("shown", { pages: viewer.pagesCount });
        if (config.words.length > 0) {
            quietMarks = true;
            find(config.words);
        }
    }
});
window.addEventListener("resize", () => {
    if (!viewer.pdfDocument)
        return;
    const factor = viewer.currentScale / fitScale;
    viewer.currentScaleValue = "page-width";
    fitScale = viewer.currentScale;
    viewer.currentScale = fitScale * factor;
});

function show(opening) {
    opening.then((pdf) => {
        viewer.setDocument(pdf);
        linkService.setDocument(pdf, null);
        container.focus({ preventScroll: true });
    }, (error) => {
        if (gaveUp)
            return;
        const reason = error?.name === "PasswordException" ? "password"
                     : /size is zero|empty/i.test(error?.message ?? "") ? "empty" : "damaged";
        tell(format(config.texts[reason], config.name));
        say("failed", { reason });
    });
}
if (opened)
    show(opened);

window.quilloraViewer = {
    // The document for a viewer loaded ahead, under this same address: its
    // name and the search's words.
    open: ({ name, words }) => {
        if (!config.waiting)
            return;
        config.waiting = false;
        config.name = name;
        config.words = words;
        document.title = name;
        container.setAttribute("aria-label", name);
        show(open());
    },
    find: (text, again, previous) => {
        // The search's words as the find bar holds them are those words
        // again, each found on its own; the first find goes to the first.
        const query = config.words.length > 0 && text === config.words.join(" ") ? config.words : text;
        const fresh = quietMarks;
        quietMarks = false;
        find(query, { again: again && !fresh, previous });
    },
    endFind: () => {
        quietMarks = false;
        find(null);
    },
    zoom,
    // The answer is handed to PDF.js and not kept; null gives up.
    password: (text) => {
        const update = answerPassword;
        answerPassword = null;
        if (!update)
            return;
        if (text === null) {
            gaveUp = true;
            loading.destroy();
            tell(format(config.texts.password, config.name));
            say("failed", { reason: "password" });
            return;
        }
        update(text);
    },
    focus: () => container.focus({ preventScroll: true }),
    get pageNumber() {
        return viewer.currentPageNumber;
    },
};
say("ready", { waiting: !!config.waiting });
