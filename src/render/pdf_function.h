#pragma once

// PDF functions of types 0 (sampled), 2 (exponential), 3 (stitching) and 4
// (calculator). A function is immutable once made; evaluation never fails:
// inputs are clipped, missing values count as 0, and a function that cannot
// produce a value gives an empty result, which each caller interprets.
// Outputs without a Range pair may be infinite or not a number (a negative
// base to a fractional power); those with one are clipped into it, a value
// that is not a number to the pair's low end. Besides the empty results of
// malformed functions, a sampled function with more than 16 inputs between
// two samples and a calculator program that grows the stack past its bound
// give none.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pdf_object.h"

namespace zorva {

class PdfImpRes;
struct PSBlock;

class PdfFunction {
public:
    PdfFunction();
    ~PdfFunction();
    PdfFunction(const PdfFunction&) = delete;
    PdfFunction& operator=(const PdfFunction&) = delete;

    static std::unique_ptr<PdfFunction> NewType0(std::vector<double> domain, std::vector<double> range,
                                                 std::vector<double> encode, std::vector<double> decode,
                                                 std::vector<int32_t> size, int32_t bitsPerSample,
                                                 std::string samples);
    // Domain becomes [0 1] when it holds fewer than two values.
    static std::unique_ptr<PdfFunction> NewType2(std::vector<double> domain, std::vector<double> c0,
                                                 std::vector<double> c1, double n);
    static std::unique_ptr<PdfFunction> NewType3(std::vector<double> domain,
                                                 std::vector<std::unique_ptr<PdfFunction>> functions,
                                                 std::vector<double> bounds,
                                                 std::vector<double> stitchEncode);
    // The program text is parsed once; the blocks it made are kept whether
    // the parse succeeded or not.
    static std::unique_ptr<PdfFunction> NewType4(std::vector<double> domain, std::vector<double> range,
                                                 const std::string& program);

    std::vector<double> Eval(const std::vector<double>& inputs) const;
    // As Eval, into out (replaced; inputs must not point into it). Reusing
    // one out keeps repeated evaluations free of allocation.
    void EvalInto(const double* inputs, size_t count, std::vector<double>& out) const;

    int32_t Type = 0;
    std::vector<double> Domain;
    std::vector<double> Range;
    std::vector<double> C0;
    std::vector<double> C1;
    double N = 1.0;
    std::vector<std::unique_ptr<PdfFunction>> Functions;
    std::vector<double> Bounds;
    std::vector<double> StitchEncode;
    std::vector<int32_t> Size;
    int32_t BitsPerSample = 8;
    std::string Samples;
    std::vector<double> Encode;
    std::vector<double> Decode;
    // Every procedure of a calculator program in the order of its opening
    // brace; the first is the entry.
    std::vector<std::unique_ptr<PSBlock>> Program;

private:
    // The steps behind EvalInto; each clips the inputs it reads to Domain
    // and fills out (empty when no value can be given).
    void EvalType0(const double* x, size_t count, std::vector<double>& out) const;
    void EvalType2(const double* x, size_t count, std::vector<double>& out) const;
    void EvalType3(const double* x, size_t count, std::vector<double>& out) const;
    void EvalType4(const double* x, size_t count, std::vector<double>& out) const;
};

// The numbers of an array of imported content, each entry dereferenced and
// read with 0 for a non-number; empty without a context or when obj,
// dereferenced, is not an array.
std::vector<double> ImportNumArrH(const PdfImpRes* context, const IPtr<IPdfObj>& obj);

// A function object of imported content, read through the import context;
// null when it is not a function this engine evaluates. Callers pass depth 0.
std::unique_ptr<PdfFunction> BuildImportFunctionH(const PdfImpRes* context, const IPtr<IPdfObj>& obj,
                                                  int32_t depth);

}  // namespace zorva
