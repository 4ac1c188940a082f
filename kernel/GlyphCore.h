/* GlyphCore: the character classifier module (libGlyphCore.so).
 *
 * One instance per dictionary. All state lives in, or hangs off, the
 * caller-owned workspace; the dictionary bytes stay owned by the caller and
 * must remain valid until ZYRAX_KernelEnd. Every call returns 0 on success.
 *
 * Range codes (ZYRAX_SetRange) are a bit set; the classes selected are the
 * union of the groups of every set bit:
 *   0x001, 0x002  Chinese text: everything (hanzi, full-width and CJK
 *                 punctuation and symbols, digits, Latin letters, ASCII
 *                 punctuation), since Chinese lines carry all of these
 *   0x004  digits 0-9
 *   0x008  Latin letters A-Z a-z
 *   0x010  ASCII punctuation and symbols
 *   0x020  full-width and CJK punctuation and symbols, other non-ASCII symbols
 *   0x040  hanzi
 *   0x080  reserved (selects nothing)
 *   0x100  English text: digits, Latin letters and ASCII punctuation
 * So 255, 257 and 511 select everything, 1 and 2 everything, 256 English
 * only. Bits above 0x100 are ignored. A range that selects no class of the
 * dictionary (0, negative, or groups the dictionary lacks) is refused with a
 * non-zero result and the previous range stays in force.
 *
 * Dictionary files carry their own size (see GlyphDictionaryFormat.h,
 * glyph::DeclaredDictionarySize): a loader must check the file length against
 * it before calling ZYRAX_KernelInit, which cannot see the length.
 */
#ifndef KARVEX_KERNEL_GLYPHCORE_H
#define KARVEX_KERNEL_GLYPHCORE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the workspace the caller hands to every call. */
#define ZYRAX_WORKSPACE_SIZE 20000
/* Candidates written per recognition; unused code slots are 0. */
#define ZYRAX_MAX_CANDIDATES 10
/* Code of a rejected character. */
#define ZYRAX_REJECT_CODE 0xFFFFu

/* Validates the dictionary (whole file in memory, the format carries its own
 * size) and prepares the workspace. Non-zero on any inconsistency. */
int ZYRAX_KernelInit(void *workspace, int workspaceSize, const void *dictionary);

/* Selects the character groups of later recognitions. */
int ZYRAX_SetRange(int range, void *workspace);

/* Classifies one 8-bit gray character image (dark ink on light ground, rows of
 * exactly width bytes). Fills ZYRAX_MAX_CANDIDATES codes and distances, best
 * first, smaller distance is better. */
int ZYRAX_Recognize(const uint8_t *image, int height, int width, uint16_t *codes,
                    uint16_t *distances, void *workspace);

/* Releases what the instance holds; the workspace may then be reused. */
int ZYRAX_KernelEnd(void *workspace);

/* Function-pointer types for loading the module at run time. */
typedef int (*ZYRAX_KernelInitFn)(void *, int, const void *);
typedef int (*ZYRAX_SetRangeFn)(int, void *);
typedef int (*ZYRAX_RecognizeFn)(const uint8_t *, int, int, uint16_t *, uint16_t *, void *);
typedef int (*ZYRAX_KernelEndFn)(void *);

#ifdef __cplusplus
}
#endif

#endif
