/* Zorva PDF engine: interactive form fields, form data and document scripts (pdf*).
 *
 * Results: creators return the new field handle, -1 for a widget less than 4
 * units wide or high and 0 when refused; the other exports return -1 for
 * success and 0 for failure, counts 0, and texts null on failure, unless a
 * comment says otherwise.
 *
 * Fields are made on the open page by pdfCreateTextField, pdfCreateCheckBox,
 * pdfCreateComboBox, pdfCreateButton and their kin, or come with imported
 * pages; pdfFindField finds one by name, pdfSetTextFieldValue and
 * pdfSetCheckBoxState fill it, pdfGetFieldEx reads its record. Form data
 * goes out as FDF or XFDF and comes in from FDF; pdfFlattenForm draws the
 * fields into their pages. Document-level scripts (pdfAddJavaScript) and
 * running scripts against field values (pdfExecuteJavaScript) are here too;
 * signature fields and signing are in security.h.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_FORMS_H
#define ZORVA_FORMS_H

#include "common.h"
#include "document.h"
#include "annotations.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Form fields ------------------------------------------------------- */

/* Fields are made on the open page; x, y, width and height are in the
   page's coordinates, as for annotations. Creators answer the new field
   handle (handles share their numbers with annotations), -1 for a widget
   less than 4 units wide or high, and 0 with a message in the error
   channel when refused: no open page, a coordinate that is not finite or
   beyond +-1e8 ("Invalid value!"), a parent that names no suitable field
   ("Invalid handle!"), or a name taken by a field of another kind. A text
   field, check box or radio button named like a field of the same kind
   (radio or not) becomes a further widget of it, sharing its value.
   parent: 0 for none; a field made by pdfCreateGroupField lists the new
   field as its kid ("group.name"); a field of the same kind makes the new
   widget one more of it. Names are stored as the bytes passed. */
ZORVA_API int32_t pdfCreateTextField(void* pdf, const char* name, int32_t parent, int32_t multiLine,
                                     int32_t maxLen, double x, double y, double width, double height);
/* Caption record of pdfCreateBarcodeField (72 bytes); structSize must be
   72. The 8-bit caption wins; of the UTF-16 one each unit's low byte is
   kept. */
typedef struct ZorvaBarcodeField {
    uint32_t structSize;   /* 0: 72 */
    uint32_t reserved4;
    const char* captionA;  /* 8 */
    const uint16_t* captionW; /* 16 */
    int64_t reserved24[6]; /* 24: not read */
} ZorvaBarcodeField;
ZORVA_API int32_t pdfCreateBarcodeField(void* pdf, const char* name, int32_t reserved,
                                        const ZorvaBarcodeField* barcode, double x, double y, double width,
                                        double height);
/* A push button; the W caption is stored as UTF-16BE text. Faces come from
   pdfAddButtonImage*, an action from pdfAddActionToObj. */
ZORVA_API int32_t pdfCreateButtonA(void* pdf, const char* name, const char* caption, double x, double y,
                                   double width, double height);
ZORVA_API int32_t pdfCreateButtonW(void* pdf, const char* name, const uint16_t* caption, double x, double y,
                                   double width, double height);
/* expValue is the on state's name (empty: "Yes", for radio buttons "On");
   the check character follows pdfSetCheckBoxChar (radio buttons: a dot). */
ZORVA_API int32_t pdfCreateCheckBox(void* pdf, const char* name, const char* expValue, int32_t checked,
                                    int32_t parent, double x, double y, double width, double height);
ZORVA_API int32_t pdfCreateRadioButton(void* pdf, const char* name, const char* expValue, int32_t checked,
                                       int32_t parent, double x, double y, double width, double height);
/* Choice fields start with no options. */
ZORVA_API int32_t pdfCreateComboBox(void* pdf, const char* name, int32_t sort, double x, double y,
                                    double width, double height);
ZORVA_API int32_t pdfCreateListBox(void* pdf, const char* name, int32_t sort, double x, double y, double width,
                                   double height);
/* A named node without a widget whose kids are the fields created with it
   as parent (group fields nest). Handle, or 0. */
ZORVA_API int32_t pdfCreateGroupField(void* pdf, const char* name, int32_t parent);

/* The field whose fully qualified name is name (when it holds a "."),
   else the first whose own partial name it is; stored names are read as
   PDF text (PDFDocEncoding, UTF-16BE or UTF-8), and an A name also matches
   its own bytes. Fields of imported pages count once imported. 0 none. */
ZORVA_API uint32_t pdfFindFieldA(void* pdf, const char* name);
ZORVA_API uint32_t pdfFindFieldW(void* pdf, const uint16_t* name);
/* ZORVA_FIELD_*; -1 (pdfGetFieldType) or 0 (pdfGetFieldGroupType) for a bad
   document handle, -1 for a handle that names no field. */
#define ZORVA_FIELD_PUSH_BUTTON 0
#define ZORVA_FIELD_CHECK_BOX   1
#define ZORVA_FIELD_RADIO       2
#define ZORVA_FIELD_COMBO_BOX   3
#define ZORVA_FIELD_LIST_BOX    4
#define ZORVA_FIELD_TEXT        5
#define ZORVA_FIELD_SIGNATURE   6
ZORVA_API int32_t pdfGetFieldType(void* pdf, uint32_t field);
ZORVA_API int32_t pdfGetFieldGroupType(void* pdf, uint32_t field);
/* The dotted full name, each part read as PDF text; the text belongs to
   the document until the next call. Its length, or 0. */
ZORVA_API int32_t pdfGetFullyQualifiedFieldName(void* pdf, uint32_t field, const uint16_t** name);

/* Sets the value (and, when not empty, the default value; align 1 centre,
   2 right) of a text or choice field: -1, or 0 with a message for a handle
   that names no field or a button or signature field. The value is the
   field's: set through any of its widgets it lands in the field. W: PDF
   text (UTF-16BE with byte-order mark). Ex: the value alone. */
ZORVA_API int32_t pdfSetTextFieldValueA(void* pdf, uint32_t field, const char* value, const char* defValue,
                                        int32_t align);
ZORVA_API int32_t pdfSetTextFieldValueW(void* pdf, uint32_t field, const uint16_t* value,
                                        const uint16_t* defValue, int32_t align);
ZORVA_API int32_t pdfSetTextFieldValueExA(void* pdf, uint32_t field, const char* value);
ZORVA_API int32_t pdfSetTextFieldValueExW(void* pdf, uint32_t field, const uint16_t* value);
/* Checks or clears a check box or radio button (its field's value and each
   widget's state); -1, or 0 with a message for any other field. */
ZORVA_API int32_t pdfSetCheckBoxState(void* pdf, uint32_t field, int32_t checked);
ZORVA_API int32_t pdfSetCheckBoxDefState(void* pdf, uint32_t field, int32_t checked);

/* Fields of the document (created fields, their groups and imported fields
   that are no widget kids) and widgets on the open page (0 without one). */
ZORVA_API int32_t pdfGetFieldCount(void* pdf);
ZORVA_API int32_t pdfGetPageFieldCount(void* pdf);
/* -1 when the document has no field, else 0. */
ZORVA_API int32_t pdfCheckFieldNames(void* pdf);
/* Check character of new check boxes: 1 "l", 2 "8", 3 "5", 4 "6", 5 "7",
   6 "u", 7 "n", 8 "H", others "4" (ZapfDingbats). Setter -1. */
ZORVA_API int32_t pdfSetCheckBoxChar(void* pdf, int32_t code);
ZORVA_API int32_t pdfGetCheckBoxChar(void* pdf);
/* The first byte of a field's /MK caption, else the stored code. */
ZORVA_API int32_t pdfGetCheckBoxCharEx(void* pdf, uint32_t field);
/* 1 when the field's default (else current) state is on, else 0. */
ZORVA_API int32_t pdfGetCheckBoxDefState(void* pdf, uint32_t field);
/* The MaxLen a field has or inherits; 0 none. */
ZORVA_API int32_t pdfGetMaxFieldLen(void* pdf, uint32_t field);
/* Asks readers to build field appearances themselves (/NeedAppearances). */
ZORVA_API int32_t pdfSetNeedAppearance(void* pdf, int32_t value);
ZORVA_API int32_t pdfGetNeedAppearance(void* pdf);
/* Strings in named string list number list (from 1); 0 for none. */
ZORVA_API int32_t pdfGetStringListCount(void* pdf, int32_t list);

/* -- Field colours, fonts and widget looks -- */

/* Colours are packed RGB (red bits 0-7, green 8-15, blue 16-23). A field
   handle that names no field is refused with error 40 "<Operation>:
   Invalid handle!", a kind outside the lists below and a number that is
   not finite or beyond +-1e8 with "<Operation>: Invalid value!". Changing
   the colours, font, border, alignment or rectangle of an imported text
   or choice field gives it a new appearance when the document is saved. */

/* The colours last given to the setters below (0 at first; a new document
   on the same handle keeps them). The setters remember the colour and give
   it to the field created last, if any: always -1. */
ZORVA_API uint32_t pdfGetFieldBackColor(void* pdf);
ZORVA_API uint32_t pdfGetFieldBorderColor(void* pdf);
ZORVA_API uint32_t pdfGetFieldTextColor(void* pdf);
ZORVA_API int32_t pdfSetFieldBackColor(void* pdf, uint32_t color);
ZORVA_API int32_t pdfSetFieldBorderColor(void* pdf, uint32_t color);
ZORVA_API int32_t pdfSetFieldTextColor(void* pdf, uint32_t color);

/* kind: 0 background (/MK /BG), 1 border (/MK /BC), 2 text (the colour
   operators after Tf in /DA: rg, g or k; stroking operators are not
   read). The getter writes both non-null outputs, 0 and 0 when it fails;
   a colour read answers colorSpace 3 and the colour converted to RGB, -1.
   A field without a readable colour of that kind answers 0 without a
   message. The setter ignores colorSpace; the text colour rewrites /DA as
   "/font size Tf r g b rg". */
#define ZORVA_FIELD_COLOR_BACK   0
#define ZORVA_FIELD_COLOR_BORDER 1
#define ZORVA_FIELD_COLOR_TEXT   2
ZORVA_API int32_t pdfGetFieldColor(void* pdf, uint32_t field, int32_t kind, int32_t* colorSpace,
                                   uint32_t* color);
ZORVA_API int32_t pdfSetFieldColor(void* pdf, uint32_t field, int32_t kind, int32_t colorSpace, uint32_t color);

/* Border style (/BS /S): 0 solid, 1 beveled, 2 inset, 3 underline,
   4 dashed; other values write solid. Border width (/BS /W; 0 when not
   set). Orientation (/MK /R, stored as given). Highlight mode (/H): 0 none,
   1 invert, 2 outline, 3 push, 4 toggle; other values write invert, a
   field without /H reads 0. Text alignment (/Q, inherited for imported
   fields): 0 left, 1 centre, 2 right; other values write 0. Getters answer
   the value (0 for a handle that names no field); setters -1 or 0. */
ZORVA_API int32_t pdfGetFieldBorderStyle(void* pdf, uint32_t field);
ZORVA_API int32_t pdfSetFieldBorderStyle(void* pdf, uint32_t field, int32_t style);
ZORVA_API double pdfGetFieldBorderWidth(void* pdf, uint32_t field);
ZORVA_API int32_t pdfSetFieldBorderWidth(void* pdf, uint32_t field, double width);
ZORVA_API int32_t pdfGetFieldOrientation(void* pdf, uint32_t field);
ZORVA_API int32_t pdfSetFieldOrientation(void* pdf, uint32_t field, int32_t orientation);
ZORVA_API int32_t pdfGetFieldHighlightMode(void* pdf, uint32_t field);
ZORVA_API int32_t pdfSetFieldHighlightMode(void* pdf, uint32_t field, int32_t mode);
ZORVA_API int32_t pdfGetFieldTextAlign(void* pdf, uint32_t field);
ZORVA_API int32_t pdfSetFieldTextAlign(void* pdf, uint32_t field, int32_t align);
/* The widget rectangle from four doubles x1, y1, x2, y2 in the page's PDF
   space, stored in that order: -1, or 0 (a null pointer or a bad number:
   "Invalid value!"). */
ZORVA_API int32_t pdfSetFieldBBox(void* pdf, uint32_t field, const double* rect);

/* A caption of the widget's /MK: kind 0 /CA (the forms without Ex), 1 /RC,
   2 /AC, others /CA. The 8-bit forms give the stored bytes, the W forms
   the decoded text (UTF-16BE after its mark, else PDFDocEncoding). The
   text belongs to the document until the next call of a query that
   returns text; "" when there is none; null for a bad document handle. */
ZORVA_API const char* pdfGetFormFieldCaptionA(void* pdf, uint32_t field);
ZORVA_API const char* pdfGetFormFieldCaption(void* pdf, uint32_t field);
ZORVA_API const uint16_t* pdfGetFormFieldCaptionW(void* pdf, uint32_t field);
ZORVA_API const char* pdfGetFormFieldCaptionExA(void* pdf, uint32_t field, int32_t kind);
ZORVA_API const char* pdfGetFormFieldCaptionEx(void* pdf, uint32_t field, int32_t kind);
ZORVA_API const uint16_t* pdfGetFormFieldCaptionExW(void* pdf, uint32_t field, int32_t kind);

/* -- Field identity, values and choices -- */

/* Handles name fields as elsewhere in this block; every setter refuses a
   handle that names no field with "Invalid handle!". Texts handed out
   belong to the document and stay valid until the next call of the same
   query. W setters marked "PDF text" store UTF-16BE with byte-order mark
   (an empty text as empty); "narrowed" keeps the low byte of each unit. */

/* The partial name (/T; an imported widget kid answers with its field's),
   a name stored in UTF-16 or UTF-8 in Windows-1252 ('?' for what it cannot
   hold), and its length; name receives null and the result is 0 for a
   handle that names no field. */
ZORVA_API int32_t pdfGetFieldName(void* pdf, uint32_t field, const char** name);
/* -1, or 0 with a message for a name with a "." or one another field of the
   same parent has. W: PDF text. */
ZORVA_API int32_t pdfSetFieldNameA(void* pdf, uint32_t field, const char* name);
ZORVA_API int32_t pdfSetFieldName(void* pdf, uint32_t field, const char* name);
ZORVA_API int32_t pdfSetFieldNameW(void* pdf, uint32_t field, const uint16_t* name);
/* Mapping name (/TM) and tooltip (/TU) as stored; unicode receives 0. Each
   output may be null. Setters -1 or 0; W: PDF text. */
ZORVA_API int32_t pdfGetFieldMapName(void* pdf, uint32_t field, const char** name, int32_t* unicode);
ZORVA_API int32_t pdfSetFieldMapNameA(void* pdf, uint32_t field, const char* name);
ZORVA_API int32_t pdfSetFieldMapNameW(void* pdf, uint32_t field, const uint16_t* name);
ZORVA_API int32_t pdfGetFieldToolTip(void* pdf, uint32_t field, const char** tip, int32_t* unicode);
ZORVA_API int32_t pdfSetFieldToolTipA(void* pdf, uint32_t field, const char* tip);
ZORVA_API int32_t pdfSetFieldToolTipW(void* pdf, uint32_t field, const uint16_t* tip);
/* Field flags (/Ff, inherited); 0 none. The setter adds flags (replace 0)
   or replaces them; a widget kid's flags are its field's. -1 or 0. */
ZORVA_API int32_t pdfGetFieldFlags(void* pdf, uint32_t field);
ZORVA_API int32_t pdfSetFieldFlags(void* pdf, uint32_t field, int32_t flags, int32_t replace);
/* Position among all fields by handle (see pdfGetFieldCount); -1 for a
   widget kid, a handle that names no field or a bad document handle. */
ZORVA_API int32_t pdfGetFieldIndex(void* pdf, uint32_t field);
/* Top index of a list box (/TI), the first option shown. -1 or 0. */
ZORVA_API int32_t pdfSetFieldIndex(void* pdf, uint32_t field, uint32_t index);
/* /MaxLen; a negative length is refused. -1 or 0. */
ZORVA_API int32_t pdfSetMaxFieldLen(void* pdf, uint32_t field, int32_t length);
/* Moves a created field to page (from 1). 1, or 0 for a page that does not
   exist or an imported field. */
ZORVA_API int32_t pdfSetFormFieldPage(void* pdf, uint32_t field, int32_t page);
/* Free text entries of a field: RV, DS, TU or TM; other keys are refused,
   since the engine interprets them. Getters answer the entry (empty when
   absent; W decoded from PDF text), null only for a bad document handle.
   Setters 1 or 0; W: key narrowed, value in PDFDocEncoding where it holds
   the text, else UTF-16BE with byte-order mark. */
ZORVA_API const char* pdfGetFormFieldRichTextStringA(void* pdf, uint32_t field, const char* key);
ZORVA_API const char* pdfGetFormFieldRichTextString(void* pdf, uint32_t field, const char* key);
ZORVA_API const uint16_t* pdfGetFormFieldRichTextStringW(void* pdf, uint32_t field, const uint16_t* key);
ZORVA_API int32_t pdfSetFormFieldRichTextStringA(void* pdf, uint32_t field, const char* key, const char* value);
ZORVA_API int32_t pdfSetFormFieldRichTextString(void* pdf, uint32_t field, const char* key, const char* value);
ZORVA_API int32_t pdfSetFormFieldRichTextStringW(void* pdf, uint32_t field, const uint16_t* key,
                                                 const uint16_t* value);
/* Value (a list box's first selection) and default value as stored; the
   ints receive 0. -1, or 0 writing nothing. */
ZORVA_API int32_t pdfGetTextFieldValue(void* pdf, uint32_t field, const char** value, int32_t* valueUnicode,
                                       const char** defValue, int32_t* defUnicode);
/* Export value: an imported check box's or radio button's on state, else
   the value as text. Its length; text receives null on failure. */
ZORVA_API int32_t pdfGetFieldExpValue(void* pdf, uint32_t field, const char** text);
/* Lists a field under a submit, reset or hide action (number from 1, as
   the action creators answer); both exports append to the same list. The
   list's new length, or 0 for an action number outside the table. */
ZORVA_API int32_t pdfAddFieldToFormAction(void* pdf, int32_t action, uint32_t field);
ZORVA_API int32_t pdfAddFieldToHideAction(void* pdf, int32_t action, uint32_t field);

/* Options of combo and list boxes. A created field's value is the display
   text of its selection, an imported field's the export value. Appends the
   option [expValue, text]; selected also sets the value. W: text as PDF
   text. -1 or 0. */
ZORVA_API int32_t pdfAddValToChoiceFieldA(void* pdf, uint32_t field, const char* expValue, const char* text,
                                          int32_t selected);
ZORVA_API int32_t pdfAddValToChoiceFieldW(void* pdf, uint32_t field, const char* expValue, const uint16_t* text,
                                          int32_t selected);
/* Appends an option like pdfAddValToChoiceFieldA, whatever index says. W:
   text in PDFDocEncoding where it holds it, else UTF-16BE with mark. */
ZORVA_API int32_t pdfSetFieldExpValueA(void* pdf, uint32_t field, int32_t index, const char* text,
                                       const char* expValue, int32_t selected);
ZORVA_API int32_t pdfSetFieldExpValue(void* pdf, uint32_t field, int32_t index, const char* text,
                                      const char* expValue, int32_t selected);
ZORVA_API int32_t pdfSetFieldExpValueW(void* pdf, uint32_t field, int32_t index, const uint16_t* text,
                                       const char* expValue, int32_t selected);
/* Selects option index (from 0) as the value and/or default value. -1 or 0. */
ZORVA_API int32_t pdfSetFieldExpValueEx(void* pdf, uint32_t field, uint32_t index, int32_t setValue,
                                        int32_t setDefValue);
/* Removes every option with that export value (W narrowed): 1, or 0 when
   none has it. */
ZORVA_API int32_t pdfRemoveFormFieldChoiceSubA(void* pdf, uint32_t field, const char* expValue);
ZORVA_API int32_t pdfRemoveFormFieldChoiceSub(void* pdf, uint32_t field, const char* expValue);
ZORVA_API int32_t pdfRemoveFormFieldChoiceSubW(void* pdf, uint32_t field, const uint16_t* expValue);
/* Number of options; 0 none. */
ZORVA_API int32_t pdfGetFieldExpValCount(void* pdf, uint32_t field);
/* Option index as stored; selected receives -1 when the value selects it,
   else 0. Each output may be null. -1, or 0 writing nothing. */
ZORVA_API int32_t pdfGetFieldExpValueEx(void* pdf, uint32_t field, uint32_t index, const char** text,
                                        const char** expValue, int32_t* selected);
/* Option record of pdfGetFieldChoiceValue (56 bytes): both texts decoded
   from PDF text into UTF-16, owned by the document until the next call. */
typedef struct TChoiceValueRec {
    uint32_t structSize;          /* offset 0: set to 56 */
    uint32_t reserved4;           /* offset 4: 0 */
    const void* reserved8;        /* offset 8: null */
    const uint16_t* expValue;     /* offset 16 */
    int32_t expValueLength;       /* offset 24: UTF-16 units */
    int32_t reserved28;           /* offset 28: 0 */
    const void* reserved32;       /* offset 32: null */
    const uint16_t* text;         /* offset 40: display text */
    int32_t textLength;           /* offset 48: UTF-16 units */
    int32_t reserved52;           /* offset 52: 0 */
} TChoiceValueRec;
/* -1, or 0 (value not written; also for a null value). */
ZORVA_API int32_t pdfGetFieldChoiceValue(void* pdf, uint32_t field, uint32_t index, TChoiceValueRec* value);
/* Gives target the options and value of source: share 1 makes both hold
   one option list, so a later change shows in both. -1 or 0. */
ZORVA_API int32_t pdfCopyChoiceValues(void* pdf, uint32_t source, uint32_t target, int32_t share);

/* -- Field records -- */

/* Short record of pdfGetField and pdfGetPageField (144 bytes, zeroed
   first). Texts are the stored bytes, library-owned until the next query
   that fills the same text. */
typedef struct ZorvaField {
    int32_t fieldType;        /* offset 0: ZORVA_FIELD_* */
    int32_t reserved4;
    double bbox[4];           /* offset 8: x1, y1, x2, y2 of the widget */
    uint32_t handle;          /* offset 40: 0 from pdfGetPageField */
    uint32_t reserved44;
    const char* name;         /* offset 48 */
    int32_t nameLength;       /* offset 56 */
    int32_t backColorSpace;   /* offset 60 */
    int32_t textColorSpace;   /* offset 64 */
    uint32_t backColor;       /* offset 68 */
    uint32_t borderColor;     /* offset 72 */
    uint32_t textColor;       /* offset 76 */
    int32_t checked;          /* offset 80: -1 or 0 */
    uint8_t reserved84[20];
    double fontSize;          /* offset 104: of the default appearance */
    const char* value;        /* offset 112 */
    int32_t reserved120;
    int32_t valueLength;      /* offset 124 */
    const char* toolTip;      /* offset 128 */
    int32_t reserved136;
    int32_t toolTipLength;    /* offset 140 */
} ZorvaField;
/* By handle; by position (from 0) among the widgets of the current page
   (created widgets first, then imported ones), where fieldType comes from
   /FT alone (a check box reads as ZORVA_FIELD_PUSH_BUTTON) and only type,
   bbox and name are filled. -1, or 0 with a message (null record, unknown
   field or one of no known type, no open page, no widget at that
   position). */
ZORVA_API int32_t pdfGetField(void* pdf, uint32_t field, ZorvaField* out);
ZORVA_API int32_t pdfGetPageField(void* pdf, int32_t index, ZorvaField* out);

/* Full record of pdfGetFieldEx, pdfGetFieldEx2 and pdfGetPageFieldEx (488
   bytes, zeroed first). fieldType: ZORVA_FIELD_*, or 7 for another /FT and
   for a parent field without /FT (name and kids are filled).
   Descriptors (kids, parent, barcode, signature) are handles owned by the
   document; kids points to kidCount of them, library-owned and valid until
   the next pdfGetFieldEx on the document. A created group lists all its
   widgets as kids, the first under the group's own handle. */
typedef struct ZorvaFieldEx {
    uint32_t structSize;        /* offset 0: set to 488 */
    int32_t reserved4;
    double bbox[4];             /* offset 8 */
    int32_t fieldType;          /* offset 40 */
    int32_t fieldType2;         /* offset 44: the same */
    uint32_t handle;            /* offset 48 */
    uint32_t backColor;         /* offset 52 */
    int32_t backColorSpace;     /* offset 56: 0 */
    uint32_t borderColor;       /* offset 60 */
    int32_t borderColorSpace;   /* offset 64: 0 */
    int32_t borderStyle;        /* offset 68: ZORVA_BORDER_* */
    float borderWidth;          /* offset 72 */
    int32_t reserved76;
    int32_t checked;            /* offset 80: -1 or 0, check boxes and radio buttons */
    uint8_t reserved84[12];
    const char* defValue;       /* offset 96 */
    uint8_t reserved104[24];
    int32_t expValCount;        /* offset 128: number of options */
    uint8_t reserved132[20];
    int32_t fieldFlags;         /* offset 152 */
    uint8_t reserved156[28];
    double fontSize;            /* offset 184 */
    const char* name;           /* offset 192 */
    uint8_t reserved200[8];
    int32_t highlightMode;      /* offset 208 */
    int32_t reserved212;
    const char* mapName;        /* offset 216 */
    uint8_t reserved224[8];
    int32_t maxLen;             /* offset 232 */
    int32_t reserved236;
    void* const* kids;          /* offset 240: kid descriptors, null when none (pdfGetFieldEx) */
    int32_t kidCount;           /* offset 248 (pdfGetFieldEx) */
    int32_t reserved252;
    void* parent;               /* offset 256: parent descriptor (pdfGetFieldEx: the field itself without one) */
    int32_t pageNum;            /* offset 264: from 1, -1 none */
    int32_t reserved268;
    int32_t textAlign;          /* offset 272 */
    uint32_t textColor;         /* offset 276 */
    int32_t textColorSpace;     /* offset 280: 0 */
    float reserved284;          /* offset 284: 100.0 */
    const char* toolTip;        /* offset 288 */
    uint8_t reserved296[24];
    const char* value;          /* offset 320 */
    uint8_t reserved328[12];
    int32_t pageIndex;          /* offset 340: from 0 */
    void* barcode;              /* offset 344: barcode descriptor (pdfGetFieldEx) */
    void* signature;            /* offset 352: descriptor of a signed signature field (pdfGetFieldEx) */
    uint8_t reserved360[84];
    int32_t reserved444;        /* offset 444: -1 */
    int32_t reserved448;        /* offset 448: -1 */
    uint8_t reserved452[36];
} ZorvaFieldEx;
/* By handle; by field descriptor (kind: form field); by position among the
   widgets of the current page (parent set only when there is one). -1, or
   0 with a message; a descriptor that is none has no document, so its
   message is read with pdfGetErrorMessage(NULL). */
ZORVA_API int32_t pdfGetFieldEx(void* pdf, uint32_t field, ZorvaFieldEx* out);
ZORVA_API int32_t pdfGetFieldEx2(void* descriptor, ZorvaFieldEx* out);
ZORVA_API int32_t pdfGetPageFieldEx(void* pdf, int32_t index, ZorvaFieldEx* out);

/* -- Deleting fields, calculation order and sorting -- */
/* Removes a field by handle: a created field, or an imported field with its
   widget kids (a kid alone leaves its parent). 1, or 0 with a message for a
   handle that names no field; a group whose last widget goes is gone too. */
ZORVA_API int32_t pdfDeleteField(void* pdf, uint32_t field);
/* Removes the first created field whose partial name is name, byte for
   byte; imported fields are not searched. 1, or 0 with a message. */
ZORVA_API int32_t pdfDeleteFieldEx(void* pdf, const char* name);
/* The calculation order (/CO) as field handles: the count, with *order at
   the first (null when empty or on failure; null order fails). Library-owned;
   valid until the next call of this export. */
ZORVA_API int32_t pdfGetFieldCalcOrder(void* pdf, const uint32_t** order);
/* Moves the entry at pos to newPos (read as signed, clamped to the list).
   -1; an empty order succeeds unchanged; pos outside it gives 0. */
ZORVA_API int32_t pdfSetFieldCalcOrder(void* pdf, int32_t pos, uint32_t newPos);
/* Reorders the created fields of the current page by their own /TI, or by
   their own name byte-wise, stable; other pages keep theirs. -1, or 0
   without a current page. */
ZORVA_API int32_t pdfSortFieldsByIndex(void* pdf);
ZORVA_API int32_t pdfSortFieldsByName(void* pdf);

/* -- Flattening fields and deleting the form -- */

/* Writes the value of every created text and choice field into its page as
   one line of Helvetica in the field's text colour (size: the field's
   height less 4, from 4 to 12), and the mark of every checked check box and
   radio button; then deletes all created fields as pdfDeleteAcroForm does.
   Imported fields stay. The current page and the active font are kept. -1;
   0 for a bad document handle, whose message is read with
   pdfGetErrorMessage(NULL). */
ZORVA_API int32_t pdfFlattenForm(void* pdf);
/* Treats the object at a 0-based running index over the pages, counting on
   each page first its authored annotations, then the widgets of created
   fields: an annotation is drawn as pdfFlattenAnnots draws it and taken off
   its page; a field is flattened as pdfFlattenForm does and deleted. The
   objects after it move up one. Imported annotations and fields do not
   count. The current page is kept; Helvetica stays the active font after a
   text field. -1; 0 with a message for an index below 0 or beyond the last
   object, or a bad document handle (message: pdfGetErrorMessage(NULL)). */
ZORVA_API int32_t pdfFlattenAnnotOrField(void* pdf, int32_t index);
/* Deletes all created fields and field groups without drawing them, with
   the signature flag (/SigFlags) and any pending signature appearance;
   imported fields, annotations and page content stay. A bad document
   handle leaves its message for pdfGetErrorMessage(NULL). */
ZORVA_API void pdfDeleteAcroForm(void* pdf);

/* -- Form data: FDF and XFDF export -- */

/* Values of format for pdfSaveFDFData: any value but XFDF writes FDF. */
#define ZORVA_FORM_DATA_FDF  0
#define ZORVA_FORM_DATA_XFDF 1
/* Writes the name and value of every named field to path (created or
   replaced) as FDF 1.2 or as XFDF in UTF-8. A field under a group field or
   an imported parent is written as its kid, a group of widgets (a radio
   group) as one field with the group's value, a multiple selection with
   every value. The W form opens the path by its UTF-8 name. -1, or 0 for a
   null or empty path, a document without a named field (no file is made)
   or a file that cannot be written. */
ZORVA_API int32_t pdfSaveFDFDataA(void* pdf, const char* path, int32_t format);
ZORVA_API int32_t pdfSaveFDFDataW(void* pdf, const uint16_t* path, int32_t format);

/* -- Form data: FDF import -- */
/* Fills the document's form fields from an FDF file (PDF syntax; XFDF is
   not read); the W path is opened by its UTF-8 form. Each FDF field goes to
   the field of the same full dotted name, else to the one field whose own
   name is the last part of it; unmatched fields are skipped. Text and choice
   fields take the value, check boxes and radio buttons switch their widgets
   to the state the value names. -1 when the data has a /Fields array
   (whether or not a field matched); 0 with "LoadFDFData: <reason>" for a
   null path, a file that cannot be read (the system's reason) or data that
   is no FDF, and then no field changes. A bad document handle gives 0 with
   its reason in pdfGetErrorMessage(NULL). */
ZORVA_API int32_t pdfLoadFDFDataA(void* pdf, const char* fileName);
ZORVA_API int32_t pdfLoadFDFDataW(void* pdf, const uint16_t* fileName);
/* The same from length bytes in memory (copied). 0 with "LoadFDFDataEx:
   <reason>"; a null buffer or length 0 gives 0 before the document handle
   is looked at, its message on the document when the handle is good, else
   in pdfGetErrorMessage(NULL). */
ZORVA_API int32_t pdfLoadFDFDataEx(void* pdf, const void* buffer, uint32_t length);

/* ---- Display formats of form fields ------------------------------------- */

/* Number-format record of pdfGetNumberFormatObj (104 bytes). */
typedef struct TNumberFormatInfo {
    int32_t structSize;      /* offset 0: set to 104 */
    float convFactor;        /* offset 4: /C, 1 when absent */
    uint8_t reserved[80];    /* offset 8: set to 0 */
    const char* label;       /* offset 88: /U; library-owned, valid until the next call */
    const uint16_t* labelW;  /* offset 96: the label widened byte by byte; library-owned */
} TNumberFormatInfo;

/* Number display format of a form field (format and keystroke scripts),
   sepStyle ZORVA_NUMSEP_* and negStyle ZORVA_NUMNEG_* (other values: 0),
   decimals the digits after the separator:
   -1, or 0 with "Invalid handle!" for a handle that names no field,
   created or imported. */
#define ZORVA_NUMSEP_COMMA_DOT        0 /* 1,234.56 */
#define ZORVA_NUMSEP_DOT              1 /* 1234.56 */
#define ZORVA_NUMSEP_DOT_COMMA        2 /* 1.234,56 */
#define ZORVA_NUMSEP_COMMA            3 /* 1234,56 */
#define ZORVA_NUMNEG_MINUS            0 /* -1234.56 */
#define ZORVA_NUMNEG_RED              1 /* in red */
#define ZORVA_NUMNEG_PARENS           2 /* (1234.56) */
#define ZORVA_NUMNEG_RED_PARENS       3 /* in red and parentheses */
ZORVA_API int32_t pdfSetNumberFormat(void* pdf, int32_t field, int32_t sepStyle, int32_t decimals,
                                     int32_t negStyle, const char* currency, int32_t prepend);
/* Date display format of a form field (as above):
   dateKind ZORVA_DATE_FORMAT_*. -1, or 0 with "Invalid handle!". */
#define ZORVA_DATE_FORMAT_DATETIME  0 /* yyyy-mm-dd HH:MM:ss (any other value too) */
#define ZORVA_DATE_FORMAT_US        1 /* mm/dd/yyyy */
#define ZORVA_DATE_FORMAT_ISO       2 /* yyyy-mm-dd */
ZORVA_API int32_t pdfSetDateTimeFormat(void* pdf, int32_t field, int32_t dateKind);
/* Reads a number-format descriptor (from pdfGetMeasureObj) into info.
   -1, or 0: a bad descriptor leaves info untouched, a missing format leaves
   it zeroed with structSize 104. */
ZORVA_API int32_t pdfGetNumberFormatObj(void* numFmt, TNumberFormatInfo* info);

/* ---- Document scripts ---------------------------------------------------- */

/* Document-level scripts, kept by name (compared byte for byte) and written
   into the catalog's name tree, sorted by the bytes of their names, a name
   that two entries share once (with the first entry's script). The library
   does not run document scripts; the script runner below runs a text the
   host passes. Handles count from 1; an entry with an empty name is
   counted but never written, read, changed or renamed.
   Adds a script, or replaces the script of the entry with that name: its
   handle, 0 on failure. The W form keeps a script whose units all lie in
   0..0xFF as one byte per unit; any other script is kept as a PDF text
   string: the bytes FE FF, then each unit high byte first. */
ZORVA_API int32_t pdfAddJavaScriptA(void* pdf, const char* name, const char* script);
ZORVA_API int32_t pdfAddJavaScriptW(void* pdf, const char* name, const uint16_t* script);
/* Replaces the script of entry handle (W: kept as by pdfAddJavaScriptW): -1,
   or 0 for an invalid handle. */
ZORVA_API int32_t pdfChangeJavaScriptA(void* pdf, uint32_t handle, const char* script);
ZORVA_API int32_t pdfChangeJavaScriptW(void* pdf, uint32_t handle, const uint16_t* script);
/* Renames entry handle (the new name must not be empty; another entry may
   have it already); W: each unit narrowed to its low byte. -1, or 0. */
ZORVA_API int32_t pdfChangeJavaScriptNameA(void* pdf, uint32_t handle, const char* name);
ZORVA_API int32_t pdfChangeJavaScriptNameW(void* pdf, uint32_t handle, const uint16_t* name);
/* Removes every script; handles start at 1 again. */
ZORVA_API void pdfDeleteJavaScripts(void* pdf);
/* The number of entries, those with an empty name included. */
ZORVA_API int32_t pdfGetJavaScriptCount(void* pdf);
/* The script of the first entry named name, with its length in bytes and
   -1 in unicode when it was given as UTF-16 (else 0). A script kept as a
   PDF text string holds zero bytes: read length bytes, not up to a zero.
   Null when no entry has that name or its script is empty (a lookup, no
   message) or an out pointer is null. Library-owned; valid until the next
   call of this function. */
ZORVA_API const char* pdfGetJavaScriptEx(void* pdf, const char* name, int32_t* length, int32_t* unicode);
/* The name of entry handle, with its byte length (unicode is always 0);
   null for a handle that names no entry with a name (a lookup, no message)
   or a null out pointer. Library-owned; valid until the next call of this
   function. */
ZORVA_API const char* pdfGetJavaScriptName(void* pdf, uint32_t handle, int32_t* length, int32_t* unicode);

/* Running scripts against field values. */
/* Runs script (8-bit, read as UTF-8) against the field values fieldsJson, a JSON object of names and
   values (null, empty or blank: {}), in a fresh script engine: at most 3,000 ms per step, 64 MiB of memory,
   256 KiB of stack. The script sees console.log/println, util.printf/printd/printx, event, getField(name).value,
   app.alert/beep and the AF field-format functions; the document's fields are not touched. Returns the
   script's completion value as text, or "JSERROR: " and why (also raised as "ExecuteJavaScript: " and why);
   null for a bad document handle. Valid until the next run on the document. */
ZORVA_API const char* pdfExecuteJavaScriptA(void* pdf, const char* script, const char* fieldsJson);
/* The console lines of the last run joined by line feeds; null when there were none or before a run. */
ZORVA_API const char* pdfGetJSConsole(void* pdf);
/* The field values after the last run as JSON ("{}" when the run failed before the script ended; assigned
   values are strings); null before the first run. */
ZORVA_API const char* pdfGetJSFields(void* pdf);

#ifdef __cplusplus
}
#endif

#endif
