/* Converts a model of the 2.x generation (with the submodels it names) into
 * current model text and prints it: a C program against the installed
 * libraries, whose headers declare their C functions for C and C++ alike.
 *
 *   convertmodel pump.sf3 */
#include <stdio.h>

#include "compatibility/compatibility.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: convertmodel MODEL\n");
        return 2;
    }
    const char* text = ConvertModel(argv[1]);
    if (!text) {
        fprintf(stderr, "convertmodel: %s cannot be converted\n", argv[1]);
        return 1;
    }
    puts(text);
    ClearModelDescription();
    return 0;
}
