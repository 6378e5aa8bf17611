/* The C interface between the core and the PDF reader library (libtovalen_pdf.so), which is
 * loaded only when a PDF is inspected so that the executable itself never links the parser.
 *
 * Ownership: the caller owns the input bytes and must keep them valid and unchanged until the
 * document is closed (they are not copied). Every text handed out by the library (an error, a
 * page's text) is owned by the caller and released with free_text. A document is released with
 * close. No C++ exception crosses this interface. Pages are counted from 0 here.
 */
#ifndef TOVALEN_PDF_PLUGIN_ABI_H
#define TOVALEN_PDF_PLUGIN_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOVALEN_PDF_PLUGIN_FILE "libtovalen_pdf.so"
#define TOVALEN_PDF_PLUGIN_ENTRY "tovalen_pdf_plugin_v1"
#define TOVALEN_PDF_ABI_VERSION 1u

typedef struct TovalenPdfDocument TovalenPdfDocument;

/* A text handed out by the library: `size` bytes at `data` (no terminator is promised). */
typedef struct TovalenPdfText {
  char* data;
  size_t size;
} TovalenPdfText;

typedef struct TovalenPdfApi {
  uint32_t abi_version; /* TOVALEN_PDF_ABI_VERSION */

  /* Parses `size` bytes. On failure returns NULL and sets *error to the parser's description
   * (data NULL when it gave none). The parser's own diagnostics never reach standard error. */
  TovalenPdfDocument* (*open)(const char* data, size_t size, TovalenPdfText* error);

  /* Non-zero when the document needs a password to be read; a locked document has no pages. */
  int (*is_locked)(const TovalenPdfDocument* document);

  /* Number of pages in page-tree order; 0 for a locked document. */
  int (*page_count)(const TovalenPdfDocument* document);

  /* The text of page `index` as UTF-8 into *text; returns 0 on success, non-zero (and *text
   * empty) when the page cannot be read. */
  int (*page_text)(const TovalenPdfDocument* document, int index, TovalenPdfText* text);

  void (*free_text)(TovalenPdfText* text); /* safe on an empty text; leaves it empty */
  void (*close)(TovalenPdfDocument* document); /* safe on NULL */
} TovalenPdfApi;

/* The entry symbol: the library's table, valid for the life of the process. */
typedef const TovalenPdfApi* (*TovalenPdfEntry)(void);

#ifdef __cplusplus
}
#endif

#endif /* TOVALEN_PDF_PLUGIN_ABI_H */
