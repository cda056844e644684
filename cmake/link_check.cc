// The link check of a library is this empty object with the whole library linked in:
// a symbol the library uses and no declared library defines leaves the link undefined.
