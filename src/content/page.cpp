// The page driver and the placing of images.
#include "content/interpreter.h"

namespace tolvex {

// Images are placed once the image pipeline decodes them; until then they are
// passed over.
void place_image(ContentInterpreter&, const Stream&) {}

} // namespace tolvex
