"""Writes "blank.pdf": one empty US Letter page, nothing else.

The plug-in opens it once as a document without a view and builds the
transient marks' appearances in it, so the file only has to be a clean,
minimal PDF (checked by qpdf --check in data/tests).
"""
import sys

from generate_stamps import pdf_bytes


def blank_pdf() -> bytes:
    return pdf_bytes([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>",
    ], version=b"1.4", trailer_entries=b"")


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as target:
        target.write(blank_pdf())
