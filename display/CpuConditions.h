#pragma once

// The processors and C libraries the fills tell apart, one condition per concern, for every
// file that needs one. Each is 1 or 0, so that code reads #if QUORVATH_X86.

// x86, 32 or 64 bits: AVX stores chosen when the program starts, rep stosd, and an L1 whose
// sets a column of the frame crowds.
#if defined(__x86_64__) || defined(__i386__)
#define QUORVATH_X86 1
#else
#define QUORVATH_X86 0
#endif

// SSE2 in every build for the processor (all of x86-64): the inline fills' 16-byte stores.
#if defined(__SSE2__)
#define QUORVATH_SSE2 1
#else
#define QUORVATH_SSE2 0
#endif

// glibc, whose wmemset is picked for the processor when the program loads.
#if defined(__GLIBC__)
#define QUORVATH_GLIBC 1
#else
#define QUORVATH_GLIBC 0
#endif
