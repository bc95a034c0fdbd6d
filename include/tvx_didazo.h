/*
 * tvx_didazo: Telugu text conversion, comparison and date names.
 *
 * Text arguments are narrow (8-bit) or wide (UTF-16) by their format:
 * "UNICODE", "COLLCODE" and "ISO15919" are wide; "ZAVUZORU", "TVXCODE",
 * "TVXKBD", "INSCRIPT", "ANSI", "ISO15919_ANSI" and "BRAILLE" are narrow.
 * All text is zero-terminated. Lengths exclude the terminator; capacities
 * include it and count characters of the text's own width. A text longer
 * than 107,373,977 characters (whose 20 x length + 4096 would not fit an int)
 * is refused whole, with a record in the diagnostic log.
 */
#ifndef TVX_DIDAZO_H
#define TVX_DIDAZO_H

#if defined(_WIN32)
#define TVX_CALL __stdcall
#else
#define TVX_CALL
#endif

#if defined(TVX_DIDAZO_BUILDING)
#if defined(_WIN32)
#define TVX_EXPORT
#else
#define TVX_EXPORT __attribute__((visibility("default")))
#endif
#else
#define TVX_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Converts `input` from one format to another into `output`, which holds
 * `capacity` characters of the output format's width. Returns the output
 * length in characters. With capacity 0 nothing is converted or written (the
 * output may be a buffer of no size) and the result is a safe capacity for
 * that input (20 x length + 4096). A negative capacity, and an input too
 * long, give 0 with nothing written and a record in the log; so does the
 * size query of an input too long. An invalid format name prints a message
 * on standard output and returns 0. */
TVX_EXPORT int TVX_CALL TvxConvert(const void* input, const char* inputFormat, void* output,
                                   const char* outputFormat, int capacity);

/* Orders two strings in Telugu dictionary order: -1, 0 or 1. Also -1 for an
 * invalid format name, for "TVXKBD", "INSCRIPT" and "BRAILLE", and when the
 * comparison cannot be made (a string too long, or no memory for its working
 * buffers), with a record in the log: never 0. */
TVX_EXPORT int TVX_CALL TvxCompare(const void* string1, const char* format1, const void* string2,
                                   const char* format2);

/* Puts weekday, month and AM/PM names of an English date into romanised
 * Telugu ("ZAVUZORU"; fromEnglish nonzero) or back (fromEnglish 0). When
 * the working buffers cannot grow for a long input, or the input is too
 * long, the output holds "Out of memory." (cut to the capacity) instead.
 * A capacity of 0 or less writes nothing (a negative one is recorded). */
TVX_EXPORT void TVX_CALL TvxDateConvert(const char* input, int fromEnglish, char* output,
                                        int capacity);

/* Sets a property that later conversions read ("TVX_KEY_LANGUAGE",
 * "TVX_KEY_BRL_NEMETH", "TVX_KEY_BRL_SUBSCRIPT", "TVX_KEY_BRL_SUPERSCRIPT"). */
TVX_EXPORT void TVX_CALL TvxSetProperty(const char* key, const char* value);

/* Copies the version string (23 characters and a terminator) into `buffer`,
 * which must hold at least 24 bytes. */
TVX_EXPORT void TVX_CALL TvxGetAppVersion(char* buffer);

#ifdef __cplusplus
}
#endif

#endif /* TVX_DIDAZO_H */
