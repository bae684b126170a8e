<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <!-- One error of a blocking rule and one notice. -->
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/">E4.11/texte#A note#</xsl:template>
</xsl:stylesheet>
