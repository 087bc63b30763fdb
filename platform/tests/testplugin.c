/* A library that the tests load at run time. */

int TestPluginAnswer(void) { return 42; }

/* Exported only with a leading underscore, as some compilers name C functions. */
int _UnderscoreOnly(void) { return 7; }

int TestPluginAdd(const double* in, int nin, double* out, int nout)
{
    double sum = 0.0;
    for (int i = 0; i < nin; ++i) sum += in[i];
    if (nout > 0) out[0] = sum;
    return 0;
}
