// Print jobs: opening a job, counting its pages, the preview's redraw and
// zoom, and printing a page range.
#pragma once

#include <QImage>
#include <QString>

class QIODevice;

namespace hostra {

class PrtPageSink;
class PrtSurface;
struct PrtDrawState;

// Opens a job: default margins and font, an empty buffer, the preview window
// loaded hidden, the paper (a size of 5 cm or less keeps A4's).
void OpenPrtBuffer(float paperWidth, float paperHeight);
// Deletes the old buffer files, creates the empty buffer, unloads the preview.
void ResetPrtBuffer();

// Fills the preview's page list and selects page 1; returns the page count.
// An empty job, or one whose buffer could not be written, is reported and
// unloads the preview (0).
int CountPrtPages();
// Counts the pages and shows the preview modally; returns when it closes.
void EndPrtDoc();

// Prints the whole job without a preview: counts the pages, shows the
// preview and the print dialog without waiting, prints every page through
// the dialog's print action (which unloads it) and hides the preview again.
// An empty job is reported by the count and prints nothing.
void PrintDirect();
void PrintDirect(PrtPageSink& sink);

// Sizes the preview's page for the zoom and redraws it.
void ShowPrvPage();
// Redraws the page named by the page list. A redraw asked for while one runs
// is done once, after it.
void RenderPrtPage();

// Prints the pages fromPage to toPage on the program's printer, or into the
// given sink. No page in range: nothing is begun, so no sheet comes out.
void PrintPrtPages(int fromPage, int toPage);
void PrintPrtPages(int fromPage, int toPage, PrtPageSink& sink);

// The zoom in percent from the zoom list ("页宽", "页高", "整页" or a number).
float GetPrvZoom();
// Displayed height of the page / its height in twips.
float GetPrvScale();
void ShowPrvPageInfo();
// Widens the print dialog's progress bar.
void ShowPrtProgress(int firstPage, int lastPage, int pagesDone);

// True when the name is an existing regular local file that loads as a
// picture; the picture goes to *picture when given.
bool LoadPrtPicture(const QString& fileName, QImage* picture = nullptr);

// The printer's drawing state: kept from one print run to the next.
PrtDrawState& PrinterDrawState();

// The preview's reader over a buffer from wherever the device stands: draws
// page WantedPage on the surface, counting pages in CurrentPage; font sizes
// are multiplied by fontScale.
void ReadPrvPage(QIODevice& in, PrtSurface& surface, double fontScale);

}  // namespace hostra
