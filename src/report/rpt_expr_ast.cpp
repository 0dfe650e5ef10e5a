/*
 * Builds expression trees and writes them back as text. Add attaches a child and keeps the height
 * of the parent current. UnparseAst walks the tree recursively, using Child for operands at fixed
 * positions and small helpers for operators and constants. The text follows the tree, not the
 * source, so spacing and redundant brackets in the source do not show.
 */
#include "report/rpt_expr_ast.h"

#include <algorithm>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"

namespace zorva {

void TRptAstNode::Add(std::unique_ptr<TRptAstNode> child) {
    // A leaf has height 1, so adding a child of height 3 makes this node 4. The child must be
    // non-null and already complete: growth below it later is not passed up to this node. Its
    // height is read before the pointer is moved away.
    height = std::max(height, child->height + 1);
    children.push_back(std::move(child));
}

namespace {

const char* OperatorText(TRptTokenKind op) {
    switch (op) {
        case kRptTkPlus:
            return "+";
        case kRptTkMinus:
            return "-";
        case kRptTkTimes:
            return "*";
        case kRptTkDivide:
            return "/";
        case kRptTkPower:
            return "^";
        case kRptTkEq:
            return "=";
        case kRptTkNe:
            return "<>";
        case kRptTkLt:
            return "<";
        case kRptTkLe:
            return "<=";
        case kRptTkGt:
            return ">";
        case kRptTkGe:
            return ">=";
        // Word operators carry their own spaces, since the operands are joined directly: a and b
        // would otherwise run together as aandb.
        case kRptTkAnd:
            return " and ";
        case kRptTkOr:
            return " or ";
        case kRptTkNot:
            return "not ";
        case kRptTkMod:
            return "%";
        default:
            return "?";
    }
}

std::string LiteralText(const TRptValue& v) {
    switch (v.kind) {
        case kRptVNull:
            return "null";
        case kRptVBool:
            return v.boolean ? "true" : "false";
        case kRptVInt:
            return IntToStr(v.integer);
        case kRptVFloat:
        case kRptVDate:
            return FloatToStrInv(v.number);
        case kRptVStr:
            return "'" + v.text + "'";  // quotes inside are not doubled
        default:
            return "?";
    }
}

// A missing child (a malformed tree built by hand) unparses as empty text.
std::string Child(const TRptAstNode& node, size_t i) {
    return i < node.children.size() ? UnparseAst(node.children[i].get()) : std::string();
}

}  // namespace

std::string UnparseAst(const TRptAstNode* node) {
    if (!node) return std::string();
    switch (node->kind) {
        case kRptAstLiteral:
            return LiteralText(node->value);
        case kRptAstIdent:
            return node->name;
        case kRptAstUnary:
            return OperatorText(node->op) + Child(*node, 0);
        case kRptAstBinary:
            // The brackets keep the grouping visible: a-(b-c) gives (a-(b-c)), while a-b-c grouped
            // from the left gives ((a-b)-c).
            return "(" + Child(*node, 0) + OperatorText(node->op) + Child(*node, 1) + ")";
        case kRptAstCall: {
            // Upper case makes sum(x) and SUM(x) the same text. Identifiers keep their spelling.
            std::string out = AnsiUpperCase(node->name) + "(";
            for (size_t i = 0; i < node->children.size(); ++i) {
                if (i > 0) out += ',';
                out += UnparseAst(node->children[i].get());
            }
            return out + ")";
        }
        case kRptAstIf:
            return "if(" + Child(*node, 0) + "," + Child(*node, 1) + "," + Child(*node, 2) + ")";
        case kRptAstCase: {
            std::string out = "case";
            for (const auto& child : node->children) out += ":" + UnparseAst(child.get());
            return out;
        }
        default:
            return "?";
    }
}

}  // namespace zorva
