/* JUCE includes jpeglib.h inside a namespace of its own and then names that namespace's boolean. libjpeg's Windows
 * configuration leaves boolean to <rpcndr.h> once windows.h has been read, so it is declared here, as the same type
 * (unsigned char) that the library was built with. */
typedef unsigned char boolean;
#include_next <jpeglib.h>
