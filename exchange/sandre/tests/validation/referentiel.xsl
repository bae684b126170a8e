<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:f="urn:quendal:test:fct_assain">
  <!-- Each work whose code the local list of known works lacks. -->
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:variable name="connus" select="document('ouvrages_connus.xml')/ouvrages/code"/>
  <xsl:template match="/">
    <xsl:for-each select="f:FctAssain/f:OuvrageDepollution[not(f:CdOuvrageDepollution = $connus)]">
      <xsl:text>E4.11/ouvrage inconnu </xsl:text>
      <xsl:value-of select="f:CdOuvrageDepollution"/>
      <xsl:text>#</xsl:text>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
