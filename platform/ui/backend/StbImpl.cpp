// Debian's Dear ImGui library builds its font atlas with the system's stb_truetype and
// stb_rect_pack and leaves their code to the program: it lives here.
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
