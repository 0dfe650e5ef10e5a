// mutool run add_font.js in.pdf out.pdf: gives every page a Helvetica font
// resource named F1, so readers can extract text written with that alias.
var doc = new PDFDocument(scriptArgs[0]);
var font = doc.addSimpleFont(new Font("Helvetica"), "Latin");
for (var i = 0; i < doc.countPages(); ++i) {
    var fonts = doc.newDictionary();
    fonts.put("F1", font);
    doc.findPage(i).get("Resources").put("Font", fonts);
}
doc.save(scriptArgs[1], "");
