<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <!-- A run of 38 spaces and the sheet's own line break inside one error. -->
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/">
    <xsl:text>E1.01/a                                      b&#13;&#10;suite#</xsl:text>
  </xsl:template>
</xsl:stylesheet>
