// included from the source's own directory
#ifndef LOCAL_H
#define LOCAL_H
#define HAVE_NOISE
#define OCTAVES 5
#define ADD3(a, b, c) ((a) + (b) + (c))
#endif
