/* nested include next to math.h */
#define INNER_VALUE 42
float inner = INNER_VALUE;
