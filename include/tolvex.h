/*
 * tolvex — PDF to Word, Excel and text conversion, probes, save and merge.
 *
 * The public C interface of libtolvex.so. Every function below is safe to call
 * from several threads at once on different files; all work of a call runs on
 * the calling thread.
 *
 * Conventions shared by every function
 * ------------------------------------
 * - Text arguments are NUL-terminated UTF-8 strings. A required text that is
 *   NULL fails with "null string argument"; a text that is not valid UTF-8 fails
 *   with "invalid utf-8 sequence of N bytes from index I" or "incomplete utf-8
 *   byte sequence from index I" (I counts bytes from the start of the text).
 * - A password may be NULL, which is the same as the empty password.
 * - Flags are int32_t values where any non-zero value means yes.
 * - Status results: 0 is success (tolvex_page_count returns the page count
 *   instead), -2 means the call failed and tolvex_last_error() tells why, -3
 *   means an internal fault was caught and the last error is "panic in " and the
 *   function's name (a short report also goes to standard error). No function
 *   returns -1.
 * - Functions that return a JSON text return NULL on failure, with the same
 *   last-error texts. The JSON text is allocated by the library; release it with
 *   tolvex_string_free() exactly once.
 * - The last error belongs to the calling thread. It is "" until a call on that
 *   thread fails, and a successful call leaves it unchanged.
 * - Page selections are comma-separated items, each a 1-based page number or a
 *   range "first-last", e.g. "1,3-5".
 * - Output files are replaced when they exist; the Word, Excel and PDF outputs
 *   also create missing parent directories, the text output does not.
 *
 * JSON results are single objects without white space, with members in a fixed
 * order; the member lists are given with each function.
 */
#ifndef TOLVEX_H
#define TOLVEX_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TOLVEX_API __attribute__((visibility("default")))
#else
#define TOLVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A cancellation token: an opaque handle created by tolvex_cancel_new(). */
typedef struct tolvex_cancel_token tolvex_cancel_token;

/*
 * Progress callback of the extended conversions: called on the converting thread
 * after each extracted page with (pages done, pages selected, user pointer); the
 * Excel conversion calls it once more, with the number of extracted pages as both
 * counts, after writing its workbook. The user pointer is passed through
 * unchanged and never dereferenced.
 */
typedef void (*tolvex_progress_fn)(uint32_t done, uint32_t total, void* user);

/* ---- Errors, strings and version ---------------------------------------- */

/* The calling thread's last-error text; never NULL, "" before any failure.
 * Owned by the library: valid until the next failing call on this thread. */
TOLVEX_API const char* tolvex_last_error(void);

/* Releases a JSON text returned by this library. NULL is ignored. */
TOLVEX_API void tolvex_string_free(char* text);

/* The version text, "0.1.0+g<revision>.dirty"; static, never freed. */
TOLVEX_API const char* tolvex_ffi_version(void);

/* ---- Documents ----------------------------------------------------------- */

/* The number of pages of the PDF at `path` (>= 0), or -2 / -3. */
TOLVEX_API int32_t tolvex_page_count(const char* path, const char* password);

/* ---- Conversions ----------------------------------------------------------- */

/* PDF to UTF-8 text: lines joined by CR LF, pages separated by an empty line. */
TOLVEX_API int32_t tolvex_convert_text(const char* input, const char* password,
                                       const char* output);

/* PDF to Word. mode 1 is the flowing layout; any other value the precise one. */
TOLVEX_API int32_t tolvex_convert_word(const char* input, const char* password,
                                       const char* output, int32_t mode,
                                       int32_t detect_tables);

/*
 * PDF to Word with options, page selection (NULL, "" or blanks mean every page),
 * progress and cancellation. Returns the report
 *   {"output":…,"pages":…,"mode":"precise"|"flowing","removed_marginal_lines":…,
 *    "characters":…,"images":…,"tables":…,"ocr_pages":…,"ocr_characters":…,
 *    "warning":null|"…"}
 * or NULL. A set token gives NULL with the last error "cancelled".
 */
TOLVEX_API char* tolvex_convert_word_ex(const char* input, const char* password,
                                        const char* output, int32_t mode,
                                        int32_t detect_tables, int32_t include_images,
                                        int32_t remove_marginalia, const char* pages,
                                        tolvex_progress_fn progress, void* user,
                                        tolvex_cancel_token* cancel);

/* As tolvex_convert_word_ex, with OCR results (JSON text, may be NULL) that take
 * the place of the text, images and tables of the pages they describe. A bad OCR
 * text fails with "OCR 数据格式错误：" and the reader's description. */
TOLVEX_API char* tolvex_convert_word_ocr_ex(const char* input, const char* password,
                                            const char* output, int32_t mode,
                                            int32_t detect_tables, int32_t include_images,
                                            int32_t remove_marginalia, const char* pages,
                                            const char* ocr_json, tolvex_progress_fn progress,
                                            void* user, tolvex_cancel_token* cancel);

/* PDF to Excel. sheet_per_page 0 puts the whole document on one sheet. */
TOLVEX_API int32_t tolvex_convert_excel(const char* input, const char* password,
                                        const char* output, int32_t detect_tables,
                                        int32_t include_text, int32_t sheet_per_page);

/*
 * PDF to Excel with options, page selection, progress and cancellation. Returns
 *   {"output":…,"pages":…,"tables":…,"cells":…,"characters":…,"sheets":…,
 *    "warning":null|"…"}
 * or NULL.
 */
TOLVEX_API char* tolvex_convert_excel_ex(const char* input, const char* password,
                                         const char* output, int32_t detect_tables,
                                         int32_t include_text, int32_t sheet_per_page,
                                         int32_t include_images, const char* pages,
                                         tolvex_progress_fn progress, void* user,
                                         tolvex_cancel_token* cancel);

/* ---- Save and merge ------------------------------------------------------ */

/* Merges every page of `count` inputs, in order, into `output` (a new PDF with the
 * document information of the first input). One password serves every input.
 * The output may be one of the inputs. NULL inputs or count 0: "no input files". */
TOLVEX_API int32_t tolvex_merge(const char* output, const char* const* inputs, size_t count,
                                const char* password);

/* Writes the selected pages (NULL: every page) of `input` to a new PDF `output`,
 * in selection order; repeated pages repeat. An empty selection text fails. */
TOLVEX_API int32_t tolvex_save(const char* input, const char* password, const char* output,
                               const char* pages);

/* ---- Probes -------------------------------------------------------------- */

/* {"path":…,"version":…,"pages":…,"title":…,"author":…,"producer":…,
 *  "is_encrypted":true|false,"first_text":…} — first_text is the first 500
 *  characters of the first page's text lines joined by LF. */
TOLVEX_API char* tolvex_probe_json(const char* path, const char* password);

/* {"pages":[{"page":1,"characters":…,"images":…},…]} — characters counts the
 * non-white-space characters of each page's text lines. */
TOLVEX_API char* tolvex_probe_pages_json(const char* path, const char* password);

/* {"path":…,"version":…,"pages":…,"title":…,"author":…,"producer":…,
 *  "is_encrypted":true|false} — reads no page content. */
TOLVEX_API char* tolvex_probe_summary_json(const char* path, const char* password);

/* ---- Cancellation -------------------------------------------------------- */

/* A new token, never NULL; not set. Free it with tolvex_cancel_free() once every
 * call that received it has returned. */
TOLVEX_API tolvex_cancel_token* tolvex_cancel_new(void);

/* Sets the token (from any thread); conversions holding it stop at their next
 * test with "cancelled". NULL is ignored; setting twice changes nothing. */
TOLVEX_API void tolvex_cancel_set(tolvex_cancel_token* token);

/* Releases the token. NULL is ignored. */
TOLVEX_API void tolvex_cancel_free(tolvex_cancel_token* token);

#ifdef __cplusplus
}
#endif

#endif /* TOLVEX_H */
