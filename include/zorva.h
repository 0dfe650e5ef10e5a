/* Zorva PDF engine: the whole public interface. Include this header, or
   only the headers under zorva/ that a host uses (listed in zorva/pdf.h). */
#ifndef ZORVA_H
#define ZORVA_H

#include "zorva/pdf.h"
#include "zorva/fnt.h"
#include "zorva/ras.h"
#include "zorva/psr.h"
#include "zorva/tsa.h"
#include "zorva/tbl.h"
#include "zorva/gpc.h"
#include "zorva/xfa.h"
#include "zorva/rpt.h"
#include "zorva/print.h"
#include "zorva/vwr.h"

#endif
