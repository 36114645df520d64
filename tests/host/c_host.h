/* c_host.h - the part of the host tests written in C. */
#ifndef KX_TEST_C_HOST_H
#define KX_TEST_C_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

/* Registers (cspan LOW HIGH), a primitive written in C: HIGH - LOW. */
void register_c_host(void);
/* How many calls of cspan reached their end. */
extern int cspan_returns;

#ifdef __cplusplus
}
#endif

#endif
