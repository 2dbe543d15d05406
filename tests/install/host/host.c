/* A host of the installed library, as small as one can be: prints the version
 * and the page count of a PDF, then converts it to text.
 * Usage: host INPUT.pdf OUTPUT.txt */
#include <stdio.h>
#include <tolvex.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: host INPUT.pdf OUTPUT.txt\n");
    return 2;
  }
  printf("version %s\n", tolvex_ffi_version());
  int32_t pages = tolvex_page_count(argv[1], NULL);
  if (pages < 0) {
    fprintf(stderr, "page count failed (%d): %s\n", (int)pages, tolvex_last_error());
    return 1;
  }
  printf("pages %d\n", (int)pages);
  int32_t status = tolvex_convert_text(argv[1], NULL, argv[2]);
  if (status != 0) {
    fprintf(stderr, "text conversion failed (%d): %s\n", (int)status, tolvex_last_error());
    return 1;
  }
  return 0;
}
